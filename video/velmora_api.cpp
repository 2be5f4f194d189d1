/*
 * Binds the program-wide table of the board library's entries. A static object loads the library
 * at start-up and frees it at exit; each entry is looked up by name, and any entry not found, or
 * every entry while no usable library is loaded, stays on its fallback.
 */
#include "video/velmora_api.h"

#include <string>

#include "platform/board/board_monitor.h"

VelmoraApiTable VelmoraApi;
HMODULE VelmoraLibraryModule = nullptr;
bool VelmoraBoardAvailable = false;

#define VELMORA_ONE(result, name, count, params) +1
// Each listed entry expands to +1, so the sum checks the list's length against kVelmoraEntryCount.
static_assert(0 VLMINTER_ENTRIES(VELMORA_ONE) == kVelmoraEntryCount, "every entry of the library is bound");
#undef VELMORA_ONE

namespace {

std::string& LibraryName() {
  // Initialized on first use, so a name can be set even before this file's globals are
  // constructed.
  static std::string name = "VLMINTER.DLL";
  return name;
}

// Every entry, in the order listed; true only when the library had all.
bool BindAll() {
  bool all = true;
#define VELMORA_BIND(result, name, count, params)                                                \
  static_assert(decltype(VelmoraApi.name)::kArguments == count, #name " keeps its argument count"); \
  all = InitVelmoraAPIClass::Bind(VelmoraApi.name, #name) && all;
  // Bind is evaluated before && all, so one missing entry does not stop later entries from being
  // bound.
  VLMINTER_ENTRIES(VELMORA_BIND)
#undef VELMORA_BIND
  return all;
}

// The program start loads the library, the program end unloads it.
InitVelmoraAPIClass theVelmoraApi;

}  // namespace

InitVelmoraAPIClass::InitVelmoraAPIClass() {
  Load();
}

InitVelmoraAPIClass::~InitVelmoraAPIClass() {
  Unload();
}

bool InitVelmoraAPIClass::Load() {
  if (VelmoraLibraryModule != nullptr) return true;
  VelmoraLibraryModule = LoadLibrary(LibraryName().c_str());
  bool usable = VelmoraLibraryModule != nullptr;
  if (!Bind(VelmoraApi.vlmdll_status, "vlmdll_status")) usable = false;
  // A status of 0 means the board is unusable; the library is freed and BindAll then falls back on
  // every entry and returns false.
  if (usable) usable = VelmoraApi.vlmdll_status() != 0;
  if (!usable && VelmoraLibraryModule != nullptr) {
    FreeLibrary(VelmoraLibraryModule);
    VelmoraLibraryModule = nullptr;
  }
  return BindAll();
}

bool InitVelmoraAPIClass::Unload() {
  if (VelmoraLibraryModule != nullptr) FreeLibrary(VelmoraLibraryModule);
  VelmoraLibraryModule = nullptr;
  return BindAll();
}

bool InitVelmoraAPIClass::IsLoaded() {
  return VelmoraLibraryModule != nullptr;
}

void SetVelmoraLibraryName(const char* name) {
  LibraryName() = name != nullptr ? name : "";
}

void ShowVelmoraMonitor() {
  // The lambda reads the loaded module each time it is called.
  vlmsim::ShowBoardMonitor([] { return VelmoraLibraryModule; });
}
