/* The PDF engine's C interface: the subset of PDFium's public C API that the
 * document reader uses, with PDFium's function names, signatures, constants
 * and semantics. Declared here from PDFium's public documentation; a genuine
 * PDFium build exports the same functions with the same ABI, so the host can
 * bind either one (host/documents/pdf_engine.h).
 *
 * Module: pdf-engine (libpdfium.so). The library implements these functions
 * over poppler-glib and cairo; the host binds them at run time and never
 * links against the library.
 *
 * Ownership (who owns what):
 *   - FPDF_LoadCustomDocument returns a document owned by the caller, released
 *     with FPDF_CloseDocument. The FPDF_FILEACCESS stays the caller's; this
 *     library reads the whole file through it during the call, a genuine
 *     PDFium reads lazily, so a portable caller keeps the reader and its
 *     m_Param valid until the document is closed.
 *   - FPDF_LoadPage returns a page owned by the caller (FPDF_ClosePage);
 *     FPDFText_LoadPage a text page (FPDFText_ClosePage); FPDFBitmap_Create
 *     and FPDFBitmap_CreateEx a bitmap (FPDFBitmap_Destroy). A portable
 *     caller closes text pages before their page, and pages before their
 *     document; this library keeps what a handle needs alive by itself, so
 *     any closing order is safe here.
 *   - A bitmap's buffer belongs to the bitmap when the library allocated it,
 *     and stays the caller's when passed to FPDFBitmap_CreateEx as first_scan
 *     (it must outlive the bitmap; FPDFBitmap_Destroy does not free it).
 *   - Text buffers passed to FPDFText_* are the caller's; the library writes
 *     at most buflen (or count + 1) UTF-16 units into them.
 *
 * Thread-safety: like PDFium, the interface is meant to be used by one
 * thread at a time (the host serialises all PDF work behind one lock). This
 * library is safe beyond that: loading is serialised inside, and the calls on
 * one document (its pages, text pages, renders) run one at a time under the
 * document's own lock, because Poppler shares one cairo output device per
 * document; calls on two documents run at the same time (but for the
 * process's first page drawn or read, which runs alone). FPDF_GetLastError
 * reports the last load failure of the calling thread. A bitmap must not be
 * used by two threads at once.
 *
 * Robustness of this library (beyond PDFium's contract): every function
 * refuses a null handle, a handle of another kind, and a handle already
 * closed, and then returns its documented failure value (0, NULL, -1 or
 * nothing); none throws or aborts.
 */
#ifndef VELLUMBIRD_PDF_ENGINE_PDFIUM_API_H_
#define VELLUMBIRD_PDF_ENGINE_PDFIUM_API_H_

#ifdef __cplusplus
extern "C" {
#endif

#if defined(VB_PDFIUM_BUILDING)
#define VB_PDFIUM_EXPORT __attribute__((visibility("default")))
#else
#define VB_PDFIUM_EXPORT
#endif

/* Opaque handles. */
typedef struct VbPdfDocumentHandle* FPDF_DOCUMENT;
typedef struct VbPdfPageHandle* FPDF_PAGE;
typedef struct VbPdfTextPageHandle* FPDF_TEXTPAGE;
typedef struct VbPdfBitmapHandle* FPDF_BITMAP;

typedef int FPDF_BOOL;
typedef unsigned long FPDF_DWORD;
typedef const char* FPDF_BYTESTRING;
typedef unsigned short FPDF_WCHAR;

/* Reasons of a failed load, as FPDF_GetLastError reports them. */
#define FPDF_ERR_SUCCESS 0  /* no error */
#define FPDF_ERR_UNKNOWN 1  /* unknown error */
#define FPDF_ERR_FILE 2     /* file not found or could not be read */
#define FPDF_ERR_FORMAT 3   /* not a PDF, or damaged */
#define FPDF_ERR_PASSWORD 4 /* password required or wrong */
#define FPDF_ERR_SECURITY 5 /* unsupported security scheme */
#define FPDF_ERR_PAGE 6     /* page not found or content error */

/* FPDF_RenderPageBitmap flags. */
#define FPDF_ANNOT 0x01              /* draw annotations (not widgets, not pop-ups) */
#define FPDF_LCD_TEXT 0x02           /* accepted, no effect here */
#define FPDF_NO_NATIVETEXT 0x04      /* accepted, no effect here */
#define FPDF_GRAYSCALE 0x08          /* grey output */
#define FPDF_REVERSE_BYTE_ORDER 0x10 /* RGBA / RGBx byte order instead of BGRA / BGRx */
#define FPDF_PRINTING 0x800          /* render as for a printer */

/* Bitmap formats (FPDFBitmap_CreateEx, FPDFBitmap_GetFormat). */
#define FPDFBitmap_Unknown 0
#define FPDFBitmap_Gray 1 /* 1 byte per pixel */
#define FPDFBitmap_BGR 2  /* 3 bytes per pixel: B, G, R */
#define FPDFBitmap_BGRx 3 /* 4 bytes per pixel: B, G, R, unused */
#define FPDFBitmap_BGRA 4 /* 4 bytes per pixel: B, G, R, A (not premultiplied) */

/* A reader of the document file that the caller supplies. */
typedef struct FPDF_FILEACCESS {
  /* Length of the file in bytes. */
  unsigned long m_FileLen;
  /* Copies `size` bytes from `position` into `pBuf`; returns non-zero on
   * success and 0 on failure. */
  int (*m_GetBlock)(void* param, unsigned long position, unsigned char* pBuf, unsigned long size);
  /* Passed back to m_GetBlock as `param`. */
  void* m_Param;
} FPDF_FILEACCESS;

/* --- library ------------------------------------------------------------ */

/* Initialises the library; call before any other function. Calling it again
 * while initialised does nothing. */
VB_PDFIUM_EXPORT void FPDF_InitLibrary(void);
/* Releases the library's process-wide state; documents can be loaded again
 * only after another FPDF_InitLibrary. */
VB_PDFIUM_EXPORT void FPDF_DestroyLibrary(void);
/* The reason (FPDF_ERR_*) of the last failed load on this thread; after a
 * successful load it is FPDF_ERR_SUCCESS. */
VB_PDFIUM_EXPORT unsigned long FPDF_GetLastError(void);

/* --- documents ---------------------------------------------------------- */

/* Loads a document through `pFileAccess`, with `password` (NULL for none).
 * Returns NULL on failure; FPDF_GetLastError then tells why. */
VB_PDFIUM_EXPORT FPDF_DOCUMENT FPDF_LoadCustomDocument(FPDF_FILEACCESS* pFileAccess, FPDF_BYTESTRING password);
/* Number of pages; 0 for a null or foreign handle. */
VB_PDFIUM_EXPORT int FPDF_GetPageCount(FPDF_DOCUMENT document);
VB_PDFIUM_EXPORT void FPDF_CloseDocument(FPDF_DOCUMENT document);

/* --- pages -------------------------------------------------------------- */

/* Loads page `page_index` (from 0); NULL when out of range or unreadable. */
VB_PDFIUM_EXPORT FPDF_PAGE FPDF_LoadPage(FPDF_DOCUMENT document, int page_index);
VB_PDFIUM_EXPORT void FPDF_ClosePage(FPDF_PAGE page);
/* Page width and height in points (1/72 inch), of the page as displayed: its
 * crop box, turned by the page's own rotation. 0 for a bad handle. */
VB_PDFIUM_EXPORT float FPDF_GetPageWidthF(FPDF_PAGE page);
VB_PDFIUM_EXPORT float FPDF_GetPageHeightF(FPDF_PAGE page);
VB_PDFIUM_EXPORT double FPDF_GetPageWidth(FPDF_PAGE page);
VB_PDFIUM_EXPORT double FPDF_GetPageHeight(FPDF_PAGE page);

/* --- text --------------------------------------------------------------- */

/* Prepares the text of `page`; NULL on failure. */
VB_PDFIUM_EXPORT FPDF_TEXTPAGE FPDFText_LoadPage(FPDF_PAGE page);
VB_PDFIUM_EXPORT void FPDFText_ClosePage(FPDF_TEXTPAGE text_page);
/* Length of the page text in UTF-16 units (a character outside the Basic
 * Multilingual Plane counts two), generated spaces and line breaks included;
 * -1 for a bad handle. */
VB_PDFIUM_EXPORT int FPDFText_CountChars(FPDF_TEXTPAGE text_page);
/* Copies `count` UTF-16 units from `start_index` of the page text (fewer at
 * its end) into `result`, followed by a NUL; `result` must hold count + 1
 * units. Returns the units written, NUL included; 0 for a bad handle, a
 * null `result`, a negative count or a start outside the text. */
VB_PDFIUM_EXPORT int FPDFText_GetText(FPDF_TEXTPAGE text_page, int start_index, int count, unsigned short* result);
/* The text inside the rectangle (page coordinates in points, origin at the
 * bottom left, any order of the edges) in reading order as UTF-16, lines
 * separated by "\r\n" and no line break after the last line.
 * With a NULL `buffer` or `buflen` 0: returns the number of UTF-16 units of
 * that text, without a terminating NUL. Otherwise copies as many units as fit
 * into `buffer` (a surrogate pair may be split), then a NUL if there is room,
 * and returns the units written, NUL included. 0 for a bad handle. */
VB_PDFIUM_EXPORT int FPDFText_GetBoundedText(FPDF_TEXTPAGE text_page, double left, double top, double right,
                                             double bottom, unsigned short* buffer, int buflen);

/* Characters of the page text, by their index in it (a UTF-16 unit, as
 * FPDFText_CountChars counts them). The UTF-16 unit at `index`; 0 for a bad
 * handle or index. */
VB_PDFIUM_EXPORT unsigned int FPDFText_GetUnicode(FPDF_TEXTPAGE text_page, int index);
/* The box of the character at `index` in page coordinates (points, origin at
 * the bottom left). Returns 0 for a bad handle, index or pointer, and for a
 * space or line break that the engine put between words, which has no box. */
VB_PDFIUM_EXPORT FPDF_BOOL FPDFText_GetCharBox(FPDF_TEXTPAGE text_page, int index, double* left, double* right,
                                               double* bottom, double* top);
/* The size in points that the character at `index` is set in; 0 when it is
 * not known (also for a bad handle or index and a generated separator). */
VB_PDFIUM_EXPORT double FPDFText_GetFontSize(FPDF_TEXTPAGE text_page, int index);
/* The name of the font of the character at `index` as a NUL-terminated UTF-8
 * text: returns its length in bytes with the NUL, and copies it to `buffer`
 * when `buflen` holds all of it; 0 when it is not known. `flags` (if not
 * NULL) gets the font descriptor's flags; this library cannot tell them and
 * gives 0. */
VB_PDFIUM_EXPORT unsigned long FPDFText_GetFontInfo(FPDF_TEXTPAGE text_page, int index, void* buffer,
                                                    unsigned long buflen, int* flags);

/* --- bitmaps ------------------------------------------------------------ */

/* A width x height bitmap of 4 bytes per pixel: BGRA when `alpha` is
 * non-zero, BGRx otherwise; lines top first, stride width * 4. The pixels
 * start as zero bytes. NULL for a size below 1 or out of memory. */
VB_PDFIUM_EXPORT FPDF_BITMAP FPDFBitmap_Create(int width, int height, int alpha);
/* A bitmap of `format` (FPDFBitmap_Gray .. FPDFBitmap_BGRA) with `stride`
 * bytes per line (0: the least whole number of 4-byte words that holds a
 * line). With a NULL `first_scan` the library allocates the pixels (zero
 * bytes); otherwise the bitmap uses the caller's buffer of height lines.
 * NULL for a bad parameter (size below 1, unknown format, stride too small)
 * or out of memory. */
VB_PDFIUM_EXPORT FPDF_BITMAP FPDFBitmap_CreateEx(int width, int height, int format, void* first_scan, int stride);
VB_PDFIUM_EXPORT void FPDFBitmap_Destroy(FPDF_BITMAP bitmap);
/* Sets the pixels of the rectangle (clipped to the bitmap) to `color`, given
 * as 0xAARRGGBB; replaces, never blends. Formats without alpha ignore AA;
 * grey bitmaps take the colour's luminance. Returns 0 for a bad handle. */
VB_PDFIUM_EXPORT FPDF_BOOL FPDFBitmap_FillRect(FPDF_BITMAP bitmap, int left, int top, int width, int height,
                                               FPDF_DWORD color);
VB_PDFIUM_EXPORT void* FPDFBitmap_GetBuffer(FPDF_BITMAP bitmap);
VB_PDFIUM_EXPORT int FPDFBitmap_GetWidth(FPDF_BITMAP bitmap);
VB_PDFIUM_EXPORT int FPDFBitmap_GetHeight(FPDF_BITMAP bitmap);
VB_PDFIUM_EXPORT int FPDFBitmap_GetStride(FPDF_BITMAP bitmap);
VB_PDFIUM_EXPORT int FPDFBitmap_GetFormat(FPDF_BITMAP bitmap);

/* --- rendering ---------------------------------------------------------- */

/* Draws `page` into the rectangle (start_x, start_y, size_x, size_y) of
 * `bitmap`, in pixels, turned by `rotate` (0 none, 1 90 degrees clockwise,
 * 2 180 degrees, 3 90 degrees counter-clockwise), with the FPDF_* flags above.
 * Draws over the bitmap's pixels and paints no background: fill the bitmap
 * first. Only the part of the rectangle inside the bitmap changes. */
VB_PDFIUM_EXPORT void FPDF_RenderPageBitmap(FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x, int start_y, int size_x,
                                            int size_y, int rotate, int flags);

#ifdef __cplusplus
}
#endif

#endif /* VELLUMBIRD_PDF_ENGINE_PDFIUM_API_H_ */
