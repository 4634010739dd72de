/// @file QuietAlsa.cpp
/// @brief ALSA's error handler swapped for one that says nothing, through the library SDL loads.
#include "quiet/QuietAlsa.h"

#include <dlfcn.h>

// ALSA's headers are reached through this one: its others refuse to be included on their own.
#include <alsa/asoundlib.h>

namespace morvek {

namespace {

using SetHandler = int (*)(snd_lib_error_handler_t);

void sayNothing(const char*, int, const char*, int, const char*, ...) {}

/// snd_lib_error_set_handler of the loaded library; SDL dlopens the same soname, so the
/// handler set here is the one its ALSA calls meet.
SetHandler setHandlerOf(void* library) {
  return library == nullptr ? nullptr : reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"));
}

}  // namespace

QuietAlsa::QuietAlsa() : library_(dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
  if (const SetHandler setHandler = setHandlerOf(library_)) setHandler(&sayNothing);
}

QuietAlsa::~QuietAlsa() {
  if (library_ == nullptr) return;
  if (const SetHandler setHandler = setHandlerOf(library_)) setHandler(nullptr);
  dlclose(library_);
}

}  // namespace morvek
