// Owning pointers for GLib objects: one reference, released by the deleter.
#pragma once

#include <memory>

#include <glib-object.h>

namespace vellumbird {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

}  // namespace vellumbird
