// The core library target gathers every core module; this unit only gives
// the static archive a member of its own.
namespace quorvane {
extern const char core_library_name[] = "quorvane_core";
}
