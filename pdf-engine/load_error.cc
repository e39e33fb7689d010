#include "pdf-engine/load_error.h"

#include <poppler.h>

#include "pdf-engine/pdfium_api.h"

namespace vb_pdfium {

unsigned long pdfium_error_code(LoadFailure failure, const GError* poppler_error) noexcept {
  switch (failure) {
    case LoadFailure::kNotInitialised:
    case LoadFailure::kOutOfMemory:
      return FPDF_ERR_UNKNOWN;
    case LoadFailure::kNoReader:
    case LoadFailure::kReadFailed:
      return FPDF_ERR_FILE;
    case LoadFailure::kPoppler:
      break;
  }
  if (poppler_error == nullptr || poppler_error->domain != POPPLER_ERROR) return FPDF_ERR_UNKNOWN;
  switch (poppler_error->code) {
    // Poppler says "encrypted" both for a missing or wrong password and for
    // a security handler it does not know; PDFium's SECURITY code cannot be
    // told apart from it here.
    case POPPLER_ERROR_ENCRYPTED:
      return FPDF_ERR_PASSWORD;
    case POPPLER_ERROR_OPEN_FILE:
      return FPDF_ERR_FILE;
    case POPPLER_ERROR_INVALID:
    case POPPLER_ERROR_BAD_CATALOG:
    case POPPLER_ERROR_DAMAGED:
      return FPDF_ERR_FORMAT;
    default:
      return FPDF_ERR_UNKNOWN;
  }
}

}  // namespace vb_pdfium
