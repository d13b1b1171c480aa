// The built-in firmware as the build leaves it in quorvane-default/: an image that fills the
// ROM slot with sound vectors and the generated font, and settings files that name it and
// give the menu its texts.
#include "firmware_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr uint32_t RomStart = 0xC000;
constexpr uint32_t RomSize = 0x4000;
constexpr uint16_t FirstVector = 0xFFFA;

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FirmwareImage : public ::testing::Test {
  protected:
    void SetUp() override {
        image = ReadBytes(QV_FIRMWARE_IMAGE);
        ASSERT_EQ(image.size(), RomSize) << QV_FIRMWARE_IMAGE << " must fill the 16 KiB ROM slot";
    }
    uint8_t At(uint32_t address) const { return image[address - RomStart]; }
    uint16_t Vector(uint32_t address) const { return At(address) | At(address + 1) << 8; }
    bool Contains(const std::vector<uint8_t>& bytes) const {
        return std::search(image.begin(), image.end(), bytes.begin(), bytes.end()) != image.end();
    }

    std::vector<uint8_t> image;
};

TEST_F(FirmwareImage, VectorsPointAtCodeInTheRom) {
    struct Case {
        const char* name;
        uint16_t address;
    };
    for (const Case& c : {Case{"NMI", 0xFFFA}, Case{"reset", 0xFFFC}, Case{"IRQ", 0xFFFE}}) {
        SCOPED_TRACE(c.name);
        const uint16_t target = Vector(c.address);
        EXPECT_GE(target, RomStart);
        EXPECT_LT(target, FirstVector);
        EXPECT_NE(At(target), 0x00) << "the unused ROM is BRK fill, not code";
    }
}

TEST_F(FirmwareImage, ResetMasksInterruptsFirstAndIsNoRealRomsEntry) {
    const uint16_t reset = Vector(0xFFFC);
    EXPECT_EQ(At(reset), 0x78) << "the processor leaves reset with I clear, so SEI must come first";
    // The tape traps recognise the Atmos and Oric-1 ROMs by these reset vectors.
    EXPECT_NE(reset, 0xF88F);
    EXPECT_NE(reset, 0xF42D);
}

TEST_F(FirmwareImage, CarriesTheGeneratedFont) {
    std::vector<uint8_t> glyphs;
    for (const auto& glyph : FirmwareFont) glyphs.insert(glyphs.end(), std::begin(glyph), std::end(glyph));
    ASSERT_EQ(glyphs.size(), 96u * 8u);
    EXPECT_TRUE(Contains(glyphs)) << "the image's glyph table differs from firmware_font.h";
}

TEST_F(FirmwareImage, ShowsTheProgramVersion) {
    const std::string text = std::string("Version ") + QUORVANE_VERSION;
    EXPECT_TRUE(Contains({text.begin(), text.end()})) << text;
}

// The settings lines as the emulator tells them apart: a key it knows, a menu slot "NN=",
// or a line it ignores.
constexpr std::array<std::string_view, 41> KnownKeys = {
    "Computer=", "DiskController=", "Oric1Rom=", "AtmosRom=", "MicrodiscEprom=", "JasminEprom=", "Bank7=",
    "Bank6=", "Bank5=", "Bank4=", "Bank3=", "Bank2=", "Bank1=", "RamPattern=", "DriveA=", "DriveB=",
    "DriveC=", "DriveD=", "Clock=", "AsynchronousController=", "SerialPort=", "RealTimeClock=",
    "JoystickPort=", "Joystick=", "Printer=", "PrinterOutput=", "DumpFile=", "PrinterAppend=",
    // The window's, the screenshots' and the videos' own keys.
    "WindowScale=", "FullScreen=", "PixelAspect=", "IntegerScale=", "Scanlines=", "CrtLook=",
    "ScreenshotFormat=", "VideoFormat=", "VideoScale=", "VideoLook=", "Keyboard=", "KeyRemap=", "Rewind="};

struct IniFile {
    std::map<std::string, std::string> keys;
    std::map<int, std::string> menu;
    std::vector<std::string> unknown; // not comments, yet ignored by the emulator: typing errors
};

IniFile ReadIni(const std::string& path) {
    IniFile ini;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line.size() >= 3 && isdigit(static_cast<unsigned char>(line[0])) &&
            isdigit(static_cast<unsigned char>(line[1])) && line[2] == '=') {
            ini.menu[(line[0] - '0') * 10 + (line[1] - '0')] = line.substr(3);
            continue;
        }
        const auto key = std::find_if(KnownKeys.begin(), KnownKeys.end(),
                                      [&](std::string_view k) { return line.starts_with(k); });
        if (key == KnownKeys.end()) {
            ini.unknown.push_back(line);
        } else {
            ini.keys[std::string(*key)] = line.substr(key->size());
        }
    }
    return ini;
}

// The slots the F1 menu shows.
constexpr std::array<int, 28> MenuSlots = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 14, 15,
                                           16, 20, 21, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33};

void ExpectMenuComplete(const IniFile& ini) {
    for (int slot : MenuSlots) {
        SCOPED_TRACE(slot);
        const auto text = ini.menu.find(slot);
        ASSERT_NE(text, ini.menu.end());
        EXPECT_FALSE(text->second.empty());
        EXPECT_LE(text->second.size(), 40u) << text->second;
    }
}

TEST(DefaultFolder, IniBootsTheFirmwareBesideIt) {
    const IniFile ini = ReadIni(std::string(QV_DEFAULT_DIR) + "/quorvane.ini");
    EXPECT_EQ(ini.unknown, std::vector<std::string>{});
    EXPECT_EQ(ini.keys.at("Computer="), "Atmos");
    EXPECT_EQ(ini.keys.count("DiskController="), 1u);
    EXPECT_NE(ini.keys.at("DiskController="), "Microdisc");
    EXPECT_NE(ini.keys.at("DiskController="), "Jasmin");
    for (const char* rom : {"AtmosRom=", "Oric1Rom=", "Bank7="}) {
        SCOPED_TRACE(rom);
        const std::string name = ini.keys.at(rom);
        EXPECT_EQ(name.find('/'), std::string::npos) << "the image lies beside the ini";
        EXPECT_EQ(ReadBytes(std::string(QV_DEFAULT_DIR) + "/" + name).size(), RomSize);
    }
    for (const char* drive : {"DriveA=", "DriveB=", "DriveC=", "DriveD="}) {
        EXPECT_EQ(ini.keys.at(drive).substr(0, 1), "n") << drive;
    }
    EXPECT_TRUE(ini.menu.empty()) << "the menu's own texts serve";
}

TEST(ExampleIni, EveryLineIsASettingAMenuTextOrAComment) {
    const IniFile example = ReadIni(QV_INI_EXAMPLE);
    EXPECT_EQ(example.unknown, std::vector<std::string>{});
    EXPECT_EQ(example.keys.at("Computer="), "Atmos");
    EXPECT_FALSE(example.keys.at("AtmosRom=").empty());
    ExpectMenuComplete(example);
}

} // namespace
