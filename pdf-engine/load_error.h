// Why a document did not load, and the one place where that becomes one of
// PDFium's FPDF_ERR_* codes (module pdf-engine, internal). Pure; thread-safe.
#pragma once

#include <glib.h>

namespace vb_pdfium {

enum class LoadFailure {
  kNotInitialised,  // FPDF_InitLibrary was not called
  kNoReader,        // no FPDF_FILEACCESS, or one without m_GetBlock
  kReadFailed,      // m_GetBlock reported a failure
  kOutOfMemory,     // the file did not fit in memory
  kPoppler,         // Poppler refused the document; see its GError
};

// The FPDF_ERR_* code for `failure`. `poppler_error` is Poppler's error for
// LoadFailure::kPoppler and is ignored otherwise (it may be null).
unsigned long pdfium_error_code(LoadFailure failure, const GError* poppler_error) noexcept;

}  // namespace vb_pdfium
