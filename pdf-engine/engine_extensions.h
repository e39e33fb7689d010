/* Calls of this engine beyond PDFium's interface (module pdf-engine).
 *
 * A genuine PDFium has none of them: the host looks each one up apart from
 * the PDFium functions and does without it when it is missing (the page's
 * characters one at a time through FPDFText_*, one document read on one
 * thread), so the engine stays replaceable.
 *
 * Ownership and thread-safety are PDFium's (pdfium_api.h); what each call
 * adds is said beside it.
 */
#ifndef VELLUMBIRD_PDF_ENGINE_ENGINE_EXTENSIONS_H_
#define VELLUMBIRD_PDF_ENGINE_ENGINE_EXTENSIONS_H_

#include "pdf-engine/pdfium_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One character of the page text, as FPDFText_GetUnicode, FPDFText_GetCharBox,
 * FPDFText_GetFontSize and FPDFText_GetFontInfo tell it at its index. */
typedef struct VBPDF_TEXTCHAR {
  /* A whole character: a pair of surrogates is one entry. */
  unsigned int code;
  /* 0 for the spaces and line breaks the engine puts between words ("\r\n"
   * is two entries); their box, size and font are all zero. */
  int has_box;
  double left, right, bottom, top; /* page coordinates in points, origin at the bottom left */
  double font_size;                /* 0 when not known */
  /* The font's name (NUL-terminated UTF-8), NULL when not known. It belongs
   * to the text page and lives until FPDFText_ClosePage. */
  const char* font_name;
} VBPDF_TEXTCHAR;

/* The characters of the page text in order, in one call: the number of them
 * (a character outside the Basic Multilingual Plane counts one), and with a
 * `buffer` of `buflen` entries, as many of them as fit written to it. -1 for
 * a bad handle. */
VB_PDFIUM_EXPORT int VBPDFText_GetChars(FPDF_TEXTPAGE text_page, VBPDF_TEXTCHAR* buffer, int buflen);

/* The same document opened a second time (from the bytes it was loaded
 * from, or through its file descriptor): it has a lock of its own, so that
 * two threads may read pages of the two at the same time. Closed with
 * FPDF_CloseDocument, in any order with the first. NULL for a bad handle or
 * when it cannot be opened; FPDF_GetLastError then tells why. */
VB_PDFIUM_EXPORT FPDF_DOCUMENT VBPDF_OpenAgain(FPDF_DOCUMENT document);

/* The document in the regular file open for reading on `fd`, without a
 * password, read as its pages need it: FPDF_LoadCustomDocument reads the
 * whole file up front, which for a scan of hundreds of MB costs that much
 * memory, and as much time again for every page drawn from a new opening.
 * The library reads with pread through a duplicate of `fd`, so the caller
 * keeps `fd` (and may close it); a file changed while open reads as a
 * damaged document, never as a crash. NULL when it cannot be loaded;
 * FPDF_GetLastError then tells why, as for FPDF_LoadCustomDocument. */
VB_PDFIUM_EXPORT FPDF_DOCUMENT VBPDF_LoadFdDocument(int fd);

#ifdef __cplusplus
}
#endif

#endif /* VELLUMBIRD_PDF_ENGINE_ENGINE_EXTENSIONS_H_ */
