#include "media/file_guards.h"

#include <climits>
#include <cstring>
#include <filesystem>

#include "media/disk_image.h"
#include "media/outside_file.h"
#include "media/settings.h"
#include "media/visible_text.h"

namespace {

// Paths compared once made absolute, for a file that is not there yet ("Dump" before F9).
bool SamePath(const char* a, const char* b) {
    std::error_code ea, eb;
    const auto pa = std::filesystem::weakly_canonical(a, ea);
    const auto pb = std::filesystem::weakly_canonical(b, eb);
    return !ea && !eb && pa == pb;
}

bool Names(const char* output, const char* input) {
    if (!input || input[0] == '\0') return false;
    return SameFile(output, input) || SamePath(output, input);
}

std::string CannotCreate(const char* path, const char* what) {
    return std::string("Can't create ") + what + " " + Visible(path).Text;
}

} // namespace

const char* InputNamedBy(const char* output, const char** inputName) {
    if (!output || output[0] == '\0') return nullptr;
    static const char* const DriveNames[DriveSlotCount] = {"the disk in drive A", "the disk in drive B",
                                                           "the disk in drive C", "the disk in drive D"};
    static const char* const BankKeys[8] = {"",      "Bank1", "Bank2", "Bank3",
                                            "Bank4", "Bank5", "Bank6", "Bank7"};
    struct Input {
        const char* What;
        const char* Name;
    };
    Input inputs[32];
    int n = 0;
    inputs[n++] = {"quorvane.ini", SettingsFilePath};
    // The machine's own ROM first, as the name the user will recognise.
    const bool atmos = Settings.RomType == RomKind::Atmos;
    inputs[n++] = atmos ? Input{"AtmosRom", Settings.AtmosRom} : Input{"Oric1Rom", Settings.Oric1Rom};
    inputs[n++] = atmos ? Input{"Oric1Rom", Settings.Oric1Rom} : Input{"AtmosRom", Settings.AtmosRom};
    inputs[n++] = {"MicrodiscEprom", Settings.MicrodiscEprom};
    inputs[n++] = {"JasminEprom", Settings.JasminEprom};
    for (int b = 1; b <= 7; ++b) inputs[n++] = {BankKeys[b], Settings.Bank[b]};
    inputs[n++] = {"the snapshot", SnapshotName()};
    for (int d = 0; d < DriveSlotCount; ++d) inputs[n++] = {DriveNames[d], DriveSlots[d].Name};
    inputs[n++] = {"the events file", HostOptions.EventsFile};
    inputs[n++] = {"the events file", HostOptions.MoreEventsFile};
    inputs[n++] = {"the tape", HostOptions.TapeFile};
    inputs[n++] = {"the monitor commands file", HostOptions.MonitorCommands};
    for (int i = 0; i < n; ++i) {
        if (!Names(output, inputs[i].Name)) continue;
        if (inputName) *inputName = inputs[i].Name;
        return inputs[i].What;
    }
    return nullptr;
}

bool MayNameOutput(const char* path, const char* what, std::string& error) {
    const char* input = nullptr;
    const char* named = InputNamedBy(path, &input);
    if (named) error = CannotCreate(path, what) + ": it is " + named + " " + Visible(input).Text;
    return !named;
}

FILE* CreateOutputFile(const char* path, const char* what, std::string& error) {
    if (!MayNameOutput(path, what, error)) return nullptr;
    const std::string start = CannotCreate(path, what);
    OutsideRefusal refusal;
    FILE* file = OpenOutsideStream(path, OutsideAccess::Write, 0, &refusal);
    if (!file) {
        error = start;
        if (refusal != OutsideRefusal::NotFound && refusal != OutsideRefusal::Failed)
            error += std::string(": it ") + OutsideRefusalText(refusal);
    }
    return file;
}
