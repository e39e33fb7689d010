// The page's file access: reading the bytes of a file the user chose, reading
// a document the user chose, and writing a file (text, or bytes sent as
// base64) to the path the save dialog returned, within the grants of
// file_scope.h.
//
// Paths must be absolute and free of NUL characters. Before a path is
// checked against the grants it is resolved to its real path: an existing
// path whole, a path that does not exist yet (a new file to save) through its
// folder. Reads and writes refuse folders, devices, FIFOs, sockets and the
// system folders (/proc, /sys, /dev); reads stop at a size cap. Writes are
// atomic (atomic_file.h). Thread-safe.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "host/common/atomic_file.h"
#include "host/documents/document_reader.h"
#include "host/documents/pdf_state.h"
#include "host/facilities/file_scope.h"

namespace vellumbird {

inline constexpr std::size_t kMaxReadBytes = std::size_t{64} << 20;  // 64 MiB
// A bilingual document keeps a picture of every scanned page it came from.
inline constexpr std::size_t kMaxWriteBytes = std::size_t{256} << 20;  // 256 MiB

// The bytes of standard base64 (RFC 4648, padded, no line breaks), or why
// `text` is not that: a character outside the alphabet, a length that is not
// a multiple of four, misplaced padding or non-zero trailing bits. At most
// `limit` bytes: "data is larger than 256 MiB".
std::expected<std::string, std::string> decode_base64(std::string_view text, std::size_t limit = kMaxWriteBytes);

// The real path of an existing `path`, or why it has none.
std::expected<std::string, std::string> resolve_real_path(std::string_view path);
// The same for a path to save to, which may not exist yet: then its folder
// is resolved and its name kept.
std::expected<std::string, std::string> resolve_save_path(std::string_view path);

// Grants reading `path` (chosen in an open dialog or dropped); fails when it
// does not resolve.
std::expected<void, std::string> grant_chosen_read(FileGrants& grants, std::string_view path);
// Grants one write of `path` (returned by the save dialog).
std::expected<void, std::string> grant_chosen_write(FileGrants& grants, std::string_view path);

// The real path of `path` when the page may read it: a path that passes the
// checks above and resolves to a file the user chose, outside the system
// folders. The refusals name `path` as given: "path was not chosen by the
// user: /etc/passwd", "system folders are refused: ...", and the texts of a
// path that is empty, relative or holds a NUL character. A path that does not
// resolve counts as not chosen, so the page learns nothing of files it may not
// read. Touches nothing but the path's lookup.
std::expected<std::string, std::string> chosen_read_path(const FileGrants& grants, std::string_view path);

// The bytes of a file the user chose, at most `limit` of them.
std::expected<std::string, std::string> read_chosen_file(const FileGrants& grants, std::string_view path,
                                                         std::size_t limit = kMaxReadBytes);

// A document the user chose, read by the document reader (document_reader.h,
// with its budget) once `path` has passed chosen_read_path: the scope's
// refusals first, before the file is opened, then the reader's own failures.
// The extension of `path` as given chooses the reader; the real path is what
// is opened. Like read_chosen_file, a grant serves every read for the rest of
// the run. The text comes with the page furniture kept apart from it.
std::expected<DocumentText, std::string> read_chosen_document(const FileGrants& grants, PdfState* pdf,
                                                              const std::string& path);

// Writes `contents` to a path the save dialog returned, using up that grant.
// `mode` gives a new file its bits: the user's own (private_files.h's
// user_file_mode), since the program's umask keeps only its own data private.
std::expected<void, std::string> write_chosen_file(FileGrants& grants, std::string_view path, std::string_view contents,
                                                   AtomicWriteMode mode = {});

// The same for bytes given as base64 (decode_base64). Data that does not
// decode is refused before the grant is touched, so the path stays writable.
std::expected<void, std::string> write_chosen_bytes(FileGrants& grants, std::string_view path, std::string_view base64,
                                                    AtomicWriteMode mode = {}, std::size_t limit = kMaxWriteBytes);

}  // namespace vellumbird
