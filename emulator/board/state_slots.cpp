#include "board/state_slots.h"

#include <sys/stat.h>

#include <cstring>

#include "board/machine_image.h"
#include "media/visible_text.h"

namespace {

std::string Title = "quorvane";

bool IsSlotSuffix(const std::string& name, size_t dash) {
    return dash != std::string::npos && dash + 2 == name.size() && name[dash + 1] >= '1' &&
           name[dash + 1] <= '0' + StateSlotCount;
}

std::string Shown(const std::string& name) {
    return Visible(name.c_str()).Text;
}

} // namespace

void SetStateTitle(const char* path) {
    std::string name = path ? path : "";
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    const bool slotFile = dot != std::string::npos && name.compare(dot, std::string::npos, ".sav") == 0;
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    if (slotFile && IsSlotSuffix(name, name.rfind('-')) && name.size() > 2) name.erase(name.size() - 2);
    Title = name.empty() || name == "." || name == ".." ? "quorvane" : name;
}

const std::string& StateTitle() {
    return Title;
}

std::string StateSlotFileName(int slot) {
    return Title + "-" + std::to_string(slot) + ".sav";
}

bool StateSlotSaved(int slot, std::time_t* when) {
    struct stat info;
    if (stat(StateSlotFileName(slot).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (when) *when = info.st_mtime;
    return true;
}

bool SaveStateSlot(int slot, std::string& message) {
    const std::string name = StateSlotFileName(slot);
    std::string reason;
    if (!SaveMachineImageFile(name.c_str(), reason)) {
        message = "Slot " + std::to_string(slot) + " not saved: " + reason;
        return false;
    }
    message = "Saved slot " + std::to_string(slot) + " (" + Shown(name) + ")";
    return true;
}

bool LoadStateSlot(int slot, std::string& message) {
    const std::string name = StateSlotFileName(slot);
    if (!StateSlotSaved(slot)) {
        message = "Slot " + std::to_string(slot) + " is empty (no " + Shown(name) + ")";
        return false;
    }
    std::string problem;
    if (!LoadMachineImageFile(name.c_str(), problem)) {
        message = "Slot " + std::to_string(slot) + " not loaded: " + Shown(name) + " " + problem;
        return false;
    }
    message = "Loaded slot " + std::to_string(slot) + " (" + Shown(name) + ")";
    return true;
}
