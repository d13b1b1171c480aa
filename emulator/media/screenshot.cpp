#include "media/screenshot.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/little_endian.h"
#include "core/machine.h"
#include "media/user_report.h"

ScreenshotFormat KeyScreenshotFormat = ScreenshotFormat::Png;
size_t (*PngScreenshotEncoder)(const uint8_t* pixels53760, uint8_t* out, size_t capacity);

// The formats asked for since the request was last served, one bit each.
static uint8_t RequestedFormats;

bool ReadScreenshotSetting(const char* line) {
    static constexpr char Key[] = "ScreenshotFormat=";
    if (std::strncmp(line, Key, sizeof Key - 1) != 0) return false;
    const char* value = line + sizeof Key - 1;
    if (strcasecmp(value, "png") == 0) KeyScreenshotFormat = ScreenshotFormat::Png;
    if (strcasecmp(value, "bmp") == 0) KeyScreenshotFormat = ScreenshotFormat::Bmp;
    return true;
}

void BuildScreenshot(const uint8_t* pixels53760, uint8_t* out54838) {
    std::memset(out54838, 0, ScreenshotPixelOffset);
    out54838[0] = 'B';
    out54838[1] = 'M';
    PutLe32(out54838 + 2, ScreenshotFileSize);
    PutLe32(out54838 + 10, ScreenshotPixelOffset);
    PutLe32(out54838 + 14, 40);
    PutLe32(out54838 + 18, ScreenshotWidth);
    PutLe32(out54838 + 22, ScreenshotHeight);
    PutLe16(out54838 + 26, 1);
    PutLe16(out54838 + 28, 8);
    uint8_t* palette = out54838 + 54;
    for (int c = 0; c < 8; ++c) {
        palette[4 * c] = ScreenshotColours[c][2];
        palette[4 * c + 1] = ScreenshotColours[c][1];
        palette[4 * c + 2] = ScreenshotColours[c][0];
    }
    uint8_t* rows = out54838 + ScreenshotPixelOffset;
    for (int y = 0; y < ScreenshotHeight; ++y)
        std::memcpy(rows + y * ScreenshotWidth, pixels53760 + (ScreenshotHeight - 1 - y) * ScreenshotWidth,
                    ScreenshotWidth);
}

static bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

static bool NameTaken(const char* name) {
    struct stat st;
    return lstat(name, &st) == 0 || errno != ENOENT;
}

int TakeScreenshot(const uint8_t* pixels53760, ScreenshotFormat format) {
    // An indexed PNG of this picture is far smaller than the bitmap: 4 bits a pixel before
    // compression. A host without the PNG encoder (the browser's) writes the bitmap instead.
    static uint8_t file[ScreenshotFileSize];
    size_t size = 0;
    if (format == ScreenshotFormat::Png && PngScreenshotEncoder)
        size = PngScreenshotEncoder(pixels53760, file, sizeof file);
    if (format == ScreenshotFormat::Png && size == 0) format = ScreenshotFormat::Bmp;
    if (format == ScreenshotFormat::Bmp) {
        size = ScreenshotFileSize;
        BuildScreenshot(pixels53760, file);
    }
    const char* extension = format == ScreenshotFormat::Png ? "png" : "bmp";
    const char* other = format == ScreenshotFormat::Png ? "bmp" : "png";
    char name[24], otherName[24];
    for (int n = 1; n <= ScreenshotMaxNumber; ++n) {
        std::snprintf(name, sizeof name, "Screen%d.%s", n, extension);
        std::snprintf(otherName, sizeof otherName, "Screen%d.%s", n, other);
        if (NameTaken(otherName)) continue;
        // Creating the file only when no file of that name exists is the test for a free
        // name, and it can never overwrite an earlier screenshot.
        const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            ReportToUser("Screenshot %s not written: %s", name, std::strerror(errno));
            return 0;
        }
        const bool written = WriteAll(fd, file, size);
        const int error = errno;
        const bool closed = close(fd) == 0;
        if (written && closed) return n;
        // No cut picture is left under the name.
        unlink(name);
        ReportToUser("Screenshot %s not written: %s", name, std::strerror(written ? errno : error));
        return 0;
    }
    return 0;
}

void RequestScreenshot(ScreenshotFormat format) {
    __atomic_fetch_or(&RequestedFormats, static_cast<uint8_t>(format), __ATOMIC_RELAXED);
    RaiseRequest(ReqScreenshot);
}

void TakeRequestedScreenshots(const uint8_t* pixels53760) {
    uint8_t formats = __atomic_exchange_n(&RequestedFormats, 0, __ATOMIC_RELAXED);
    if (formats == 0) formats = static_cast<uint8_t>(ScreenshotFormat::Bmp);
    for (ScreenshotFormat format : {ScreenshotFormat::Bmp, ScreenshotFormat::Png})
        if (formats & static_cast<uint8_t>(format)) TakeScreenshot(pixels53760, format);
}
