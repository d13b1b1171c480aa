// The picture in an SDL2 window: the field scaled by the largest whole factor that fits (or as
// the look says), centred, with sharp pixels and the look's scanlines and CRT passes; keys by
// position; Alt+Return switches full screen; closing the window is F10.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "devices/video.h"
#include "host/display.h"
#include "host/event_recording.h"
#include "host/event_script.h"
#include "host/host_settings.h"
#include "host/message_line.h"
#include "host/paste.h"
#include "host/sdl_controllers.h"
#include "host/sdl_display.h"
#include "host/sdl_key_remap.h"
#include "host/sdl_keymap.h"

namespace {
// The textures of the look on the GPU, made for one picture size and look.
struct GpuLookTextures {
    SDL_Texture* Sharp;     // the field scaled up by whole factors, drawn from with linear filtering
    SDL_Texture* Scanlines; // one column, a level for each row of the picture (multiplied in)
    SDL_Texture* Mask;      // one row, the mask's colour for each column (multiplied in)
    SDL_Texture* Soft;      // the field again, with linear filtering, for the bloom
    SDL_Texture* Bloom;     // the field at half size (added in)
};

struct SdlDisplayState {
    SDL_Window* Window;
    SDL_Renderer* Renderer;
    SDL_Texture* Texture;
    int FieldWidth;
    int FieldHeight;
    // What the window shows, so an unchanged picture costs no upload and no drawing.
    uint8_t Shown[ScreenWidth * ScreenHeight];
    uint32_t ShownPalette[8];
    bool NeedsDrawing;
    bool ReturnTakenByAlt;
    bool VTakenByPaste;
    PictureLook Look;
    // The look drawn on the GPU (the renderer draws into textures and multiplies and adds them)
    // or by RenderLook into Picture, a texture of the window's picture size.
    bool GpuLook;
    GpuLookTextures Gpu;
    SDL_Texture* Picture;
    // What the look's textures were made for.
    PictureRect MadeFor;
    PictureLook MadeWith;
    std::vector<uint32_t> FieldPixels;
    std::vector<uint32_t> PicturePixels;
};
} // namespace

static SdlDisplayState Sdl;

// Symbolic typing: a key down that types a character waits for the text event that follows it;
// the character's Oric key is then pressed with the Oric's SHIFT as the character needs, and the
// host's own SHIFT is given back when the key goes up.
namespace {
struct TypedKeyRecord {
    bool Held;
    bool Pressed; // false for a character no Oric key types
    HostKeyCode Key;
    bool ShiftChanged;
};
struct SymbolicRecord {
    int Pending = -1; // the key down waiting for its text
    TypedKeyRecord Typed[SDL_NUM_SCANCODES];
};
SymbolicRecord Symbolic;
constexpr uint8_t CodeLeftShift = 42;
} // namespace

static constexpr uint32_t SdlSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
static constexpr uint32_t FullScreenFlag = SDL_WINDOW_FULLSCREEN_DESKTOP;

static void DestroyTexture(SDL_Texture*& texture) {
    if (texture) SDL_DestroyTexture(texture);
    texture = nullptr;
}

static void DestroyLookTextures() {
    DestroyTexture(Sdl.Gpu.Sharp);
    DestroyTexture(Sdl.Gpu.Scanlines);
    DestroyTexture(Sdl.Gpu.Mask);
    DestroyTexture(Sdl.Gpu.Soft);
    DestroyTexture(Sdl.Gpu.Bloom);
    DestroyTexture(Sdl.Picture);
    Sdl.MadeFor = {};
}

static void SdlClose() {
    ControllersClose();
    DestroyLookTextures();
    DestroyTexture(Sdl.Texture);
    if (Sdl.Renderer) SDL_DestroyRenderer(Sdl.Renderer);
    if (Sdl.Window) SDL_DestroyWindow(Sdl.Window);
    Sdl.Renderer = nullptr;
    Sdl.Window = nullptr;
    SDL_QuitSubSystem(SdlSubsystems);
}

static bool SdlFail(const char* what, char* error, size_t errorSize) {
    std::snprintf(error, errorSize, "%s: %s", what, SDL_GetError());
    SdlClose();
    return false;
}

// OpenGL drawn by the processor (an X server without a graphics card, as under Xvfb) costs
// several times what SDL's own software drawing does for a picture this size.
static bool RendererIsSoftwareOpenGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetStringFunction = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetStringFunction>(SDL_GL_GetProcAddress("glGetString"));
    static constexpr unsigned GlRenderer = 0x1F01;
    const char* name = getString ? reinterpret_cast<const char*>(getString(GlRenderer)) : nullptr;
    return name &&
           (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") || std::strstr(name, "Software"));
}

// A renderer on a graphics card that draws into textures takes the look's passes; SDL's own
// software renderer gets the finished picture from RenderLook instead.
static bool RendererDrawsTheLook(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    const uint32_t needed = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
    return (info.flags & needed) == needed;
}

static bool CreateWindowAndRenderer(const DisplayOptions& options, bool software) {
    const int scale = options.Scale < 1 ? 1 : options.Scale;
    // Hidden until the renderer is settled, so a window given up never flashes on the screen.
    uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (options.FullScreen) flags |= FullScreenFlag;
    int width, height;
    LookWindowSize(Sdl.FieldWidth, Sdl.FieldHeight, options.Look, scale, &width, &height);
    Sdl.Window =
        SDL_CreateWindow("quorvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!Sdl.Window) return false;
    SDL_SetWindowMinimumSize(Sdl.Window, Sdl.FieldWidth, Sdl.FieldHeight);
    // No vertical sync: the host tick paces the emulation, a wait for the monitor would not.
    if (!software) Sdl.Renderer = SDL_CreateRenderer(Sdl.Window, -1, 0);
    if (!Sdl.Renderer) Sdl.Renderer = SDL_CreateRenderer(Sdl.Window, -1, SDL_RENDERER_SOFTWARE);
    return Sdl.Renderer != nullptr;
}

static bool SdlOpen(const DisplayOptions& options, char* error, size_t errorSize) {
    // Ctrl-C is the host timing's business, not a request to close the window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_InitSubSystem(SdlSubsystems) != 0) {
        std::snprintf(error, errorSize, "Cannot start the display: %s", SDL_GetError());
        return false;
    }
    Sdl.FieldWidth = VideoField.Width;
    Sdl.FieldHeight = VideoField.Height;
    if (!CreateWindowAndRenderer(options, false)) return SdlFail("Cannot open the window", error, errorSize);
    // A renderer named in SDL_RENDER_DRIVER is the user's choice and stays.
    if (!SDL_GetHint(SDL_HINT_RENDER_DRIVER) && RendererIsSoftwareOpenGl(Sdl.Renderer)) {
        SDL_DestroyRenderer(Sdl.Renderer);
        SDL_DestroyWindow(Sdl.Window);
        Sdl.Renderer = nullptr;
        Sdl.Window = nullptr;
        // The software-drawn window is then shown by the X server directly, not through OpenGL.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!CreateWindowAndRenderer(options, true))
            return SdlFail("Cannot open the window", error, errorSize);
    }
    Sdl.Texture = SDL_CreateTexture(Sdl.Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    Sdl.FieldWidth, Sdl.FieldHeight);
    if (!Sdl.Texture) return SdlFail("Cannot make the picture texture", error, errorSize);
    SDL_SetTextureScaleMode(Sdl.Texture, SDL_ScaleModeNearest);
    Sdl.GpuLook = RendererDrawsTheLook(Sdl.Renderer);
    Sdl.Look = options.Look;
    Sdl.FieldPixels.assign(static_cast<size_t>(Sdl.FieldWidth) * Sdl.FieldHeight, 0);
    SDL_ShowWindow(Sdl.Window);
    // A host without controller support still plays from the keyboard.
    ControllersOpen();
    Sdl.NeedsDrawing = true;
    Sdl.ReturnTakenByAlt = false;
    Sdl.VTakenByPaste = false;
    Symbolic = SymbolicRecord{};
    ApplyKeyRemaps();
    return true;
}

// The field as the window shows it, border and all, in 0xAARRGGBB.
static void BuildFieldPixels() {
    const uint32_t border = 0xFF000000u | VideoPalette[0];
    for (int y = 0; y < Sdl.FieldHeight; ++y) {
        uint32_t* row = Sdl.FieldPixels.data() + static_cast<size_t>(y) * Sdl.FieldWidth;
        const int line = y - VideoField.PictureY;
        for (int x = 0; x < Sdl.FieldWidth; ++x) row[x] = border;
        if (line < 0 || line >= ScreenHeight) continue;
        const uint8_t* source = FrameBuffer + line * ScreenWidth;
        uint32_t* target = row + VideoField.PictureX;
        for (int x = 0; x < ScreenWidth; ++x) target[x] = 0xFF000000u | VideoPalette[source[x] & 7];
    }
    if (MessageLineShown())
        DrawMessageLine(reinterpret_cast<uint8_t*>(Sdl.FieldPixels.data()), Sdl.FieldWidth * 4,
                        Sdl.FieldWidth, Sdl.FieldHeight);
}

static bool UploadField(SDL_Texture* texture) {
    return SDL_UpdateTexture(texture, nullptr, Sdl.FieldPixels.data(), Sdl.FieldWidth * 4) == 0;
}

static SDL_Texture* MakeTexture(int access, int width, int height, SDL_ScaleMode scale) {
    SDL_Texture* texture = SDL_CreateTexture(Sdl.Renderer, SDL_PIXELFORMAT_ARGB8888, access, width, height);
    if (texture) SDL_SetTextureScaleMode(texture, scale);
    return texture;
}

// A texture whose pixels multiply what lies under it (alpha is left alone).
static SDL_Texture* MakeMultiplyTexture(const std::vector<uint32_t>& pixels, int width, int height) {
    SDL_Texture* texture = MakeTexture(SDL_TEXTUREACCESS_STATIC, width, height, SDL_ScaleModeNearest);
    if (!texture) return nullptr;
    if (SDL_UpdateTexture(texture, nullptr, pixels.data(), width * 4) != 0 ||
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_MOD) != 0) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    return texture;
}

static bool MakeGpuLookTextures(const PictureRect& rect) {
    const PictureLook& look = Sdl.Look;
    const int fw = Sdl.FieldWidth, fh = Sdl.FieldHeight;
    const int kx = SharpFactor(fw, rect.Width), ky = SharpFactor(fh, rect.Height);
    if (fw * kx != rect.Width || fh * ky != rect.Height) {
        Sdl.Gpu.Sharp = MakeTexture(SDL_TEXTUREACCESS_TARGET, fw * kx, fh * ky, SDL_ScaleModeLinear);
        if (!Sdl.Gpu.Sharp) return false;
    }
    if (look.Scanlines > 0) {
        std::vector<uint32_t> levels(static_cast<size_t>(rect.Height));
        for (int y = 0; y < rect.Height; ++y) {
            const uint32_t l = ScanlineLevel(y, rect.Height, fh, look.Scanlines);
            levels[static_cast<size_t>(y)] = 0xFF000000u | l << 16 | l << 8 | l;
        }
        if (!(Sdl.Gpu.Scanlines = MakeMultiplyTexture(levels, 1, rect.Height))) return false;
    }
    if (look.Crt && MaskApplies(fw, rect.Width)) {
        std::vector<uint32_t> colours(static_cast<size_t>(rect.Width));
        for (int x = 0; x < rect.Width; ++x) {
            uint8_t r, g, b;
            MaskLevels(x, &r, &g, &b);
            colours[static_cast<size_t>(x)] = 0xFF000000u | uint32_t{r} << 16 | uint32_t{g} << 8 | b;
        }
        if (!(Sdl.Gpu.Mask = MakeMultiplyTexture(colours, rect.Width, 1))) return false;
    }
    if (look.Crt) {
        Sdl.Gpu.Soft = MakeTexture(SDL_TEXTUREACCESS_STREAMING, fw, fh, SDL_ScaleModeLinear);
        Sdl.Gpu.Bloom =
            MakeTexture(SDL_TEXTUREACCESS_TARGET, BloomSide(fw), BloomSide(fh), SDL_ScaleModeLinear);
        if (!Sdl.Gpu.Soft || !Sdl.Gpu.Bloom) return false;
        if (SDL_SetTextureBlendMode(Sdl.Gpu.Bloom, SDL_BLENDMODE_ADD) != 0 ||
            SDL_SetTextureColorMod(Sdl.Gpu.Bloom, BloomLevel, BloomLevel, BloomLevel) != 0)
            return false;
    }
    return true;
}

// The look's textures for this picture size; a renderer that cannot make them draws the look in
// software from then on.
static void MakeLookTextures(const PictureRect& rect) {
    if (Sdl.MadeFor.Width == rect.Width && Sdl.MadeFor.Height == rect.Height && Sdl.MadeWith == Sdl.Look)
        return;
    DestroyLookTextures();
    if (LookIsPlain(Sdl.Look)) return;
    if (Sdl.GpuLook && !MakeGpuLookTextures(rect)) {
        DestroyLookTextures();
        Sdl.GpuLook = false;
    }
    if (!Sdl.GpuLook) {
        Sdl.Picture = MakeTexture(SDL_TEXTUREACCESS_STREAMING, rect.Width, rect.Height, SDL_ScaleModeNearest);
        Sdl.PicturePixels.assign(static_cast<size_t>(rect.Width) * rect.Height, 0);
    }
    Sdl.MadeFor = rect;
    Sdl.MadeWith = Sdl.Look;
}

static void DrawLookOnGpu(const SDL_Rect& target) {
    SDL_Renderer* renderer = Sdl.Renderer;
    if (Sdl.Gpu.Sharp) {
        SDL_SetRenderTarget(renderer, Sdl.Gpu.Sharp);
        SDL_RenderCopy(renderer, Sdl.Texture, nullptr, nullptr);
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderCopy(renderer, Sdl.Gpu.Sharp, nullptr, &target);
    } else {
        SDL_RenderCopy(renderer, Sdl.Texture, nullptr, &target);
    }
    if (Sdl.Gpu.Scanlines) SDL_RenderCopy(renderer, Sdl.Gpu.Scanlines, nullptr, &target);
    if (Sdl.Gpu.Mask) SDL_RenderCopy(renderer, Sdl.Gpu.Mask, nullptr, &target);
    if (Sdl.Gpu.Bloom && UploadField(Sdl.Gpu.Soft)) {
        SDL_SetRenderTarget(renderer, Sdl.Gpu.Bloom);
        SDL_RenderCopy(renderer, Sdl.Gpu.Soft, nullptr, nullptr);
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderCopy(renderer, Sdl.Gpu.Bloom, nullptr, &target);
    }
}

static void DrawLookInSoftware(const SDL_Rect& target) {
    RenderLook(Sdl.FieldPixels.data(), Sdl.FieldWidth, Sdl.FieldHeight, Sdl.Look, target.w, target.h,
               Sdl.PicturePixels.data(), target.w);
    if (SDL_UpdateTexture(Sdl.Picture, nullptr, Sdl.PicturePixels.data(), target.w * 4) == 0)
        SDL_RenderCopy(Sdl.Renderer, Sdl.Picture, nullptr, &target);
}

static void SdlPresent() {
    const bool changed = std::memcmp(Sdl.Shown, FrameBuffer, sizeof Sdl.Shown) != 0 ||
                         std::memcmp(Sdl.ShownPalette, VideoPalette, sizeof Sdl.ShownPalette) != 0;
    // MessageLineChanged is asked every time: it notes what was shown.
    if (MessageLineChanged()) Sdl.NeedsDrawing = true;
    if (!changed && !Sdl.NeedsDrawing) return;
    BuildFieldPixels();
    if (!UploadField(Sdl.Texture)) return;
    std::memcpy(Sdl.Shown, FrameBuffer, sizeof Sdl.Shown);
    std::memcpy(Sdl.ShownPalette, VideoPalette, sizeof Sdl.ShownPalette);

    int width, height;
    SDL_GetRendererOutputSize(Sdl.Renderer, &width, &height);
    const PictureRect rect = FitPicture(Sdl.FieldWidth, Sdl.FieldHeight, Sdl.Look, width, height);
    const SDL_Rect target = {rect.X, rect.Y, rect.Width, rect.Height};
    MakeLookTextures(rect);
    SDL_SetRenderDrawColor(Sdl.Renderer, 0, 0, 0, 255);
    SDL_RenderClear(Sdl.Renderer);
    if (LookIsPlain(Sdl.Look))
        SDL_RenderCopy(Sdl.Renderer, Sdl.Texture, nullptr, &target);
    else if (Sdl.GpuLook)
        DrawLookOnGpu(target);
    else if (Sdl.Picture)
        DrawLookInSoftware(target);
    SDL_RenderPresent(Sdl.Renderer);
    Sdl.NeedsDrawing = false;
}

static void SdlSetLook(const PictureLook& look) {
    Sdl.Look = look;
    Sdl.NeedsDrawing = true;
}

static void ToggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(Sdl.Window) & FullScreenFlag) != 0;
    SDL_SetWindowFullscreen(Sdl.Window, full ? 0 : FullScreenFlag);
    Sdl.NeedsDrawing = true;
}

static void PasteClipboard() {
    char* text = SDL_GetClipboardText();
    RecordPaste(text ? text : "");
    PasteText(text ? text : "");
    SDL_free(text);
}

static bool HostShiftHeld() {
    return (SDL_GetModState() & KMOD_SHIFT) != 0;
}

// Keys that type a character on the host's layout; the keypad stays the keypad (it is the
// joystick too), and CTRL with a key is the Oric's CTRL with the key in its place.
static bool TypesText(const SDL_Keysym& keysym) {
    if (keysym.mod & KMOD_CTRL) return false;
    if (keysym.scancode >= SDL_SCANCODE_KP_DIVIDE && keysym.scancode <= SDL_SCANCODE_KP_PERIOD) return false;
    const SDL_Keycode sym = SDL_GetKeyFromScancode(keysym.scancode);
    return (sym >= 0x21 && sym < 0x7F) || (sym >= 0xA0 && sym < 0x40000000);
}

// A key down whose text never came (a dead key, say) is the Oric key in its place after all.
static void SettlePendingText() {
    if (Symbolic.Pending < 0) return;
    HostKeyCode code;
    if (RemappedKeyForScancode(Symbolic.Pending, &code)) {
        QueueHostKey(code.Code, code.Extended, true);
        Symbolic.Typed[Symbolic.Pending] = {true, true, code, false};
    }
    Symbolic.Pending = -1;
}

static void TakeText(const char* utf8) {
    if (Symbolic.Pending < 0) return;
    const int scancode = Symbolic.Pending;
    Symbolic.Pending = -1;
    const std::u32string text = DecodeUtf8(utf8);
    TypedKeyRecord typed{true, false, {}, false};
    bool shift = false;
    uint16_t code = 0;
    if (!text.empty() && OricKeyOfCharacter(text[0], code, shift)) {
        typed.Key = {static_cast<uint8_t>(code), false};
        // A letter is the letter's key, with the SHIFT the user holds.
        const bool letter = (text[0] >= U'a' && text[0] <= U'z') || (text[0] >= U'A' && text[0] <= U'Z');
        typed.ShiftChanged = !letter && shift != HostShiftHeld();
        if (typed.ShiftChanged) QueueHostKey(CodeLeftShift, false, shift);
        QueueHostKey(typed.Key.Code, typed.Key.Extended, true);
        typed.Pressed = true;
    }
    Symbolic.Typed[scancode] = typed;
}

static void ReleaseTypedKey(int scancode) {
    TypedKeyRecord& typed = Symbolic.Typed[scancode];
    if (typed.Pressed) QueueHostKey(typed.Key.Code, typed.Key.Extended, false);
    if (typed.ShiftChanged) QueueHostKey(CodeLeftShift, false, HostShiftHeld());
    typed = TypedKeyRecord{};
}

static void HandleKey(const SDL_KeyboardEvent& key) {
    const bool press = key.type == SDL_KEYDOWN;
    // The Oric ROM repeats a held key itself, so the host's repeats are not passed on.
    if (key.repeat) return;
    if (key.keysym.scancode == SDL_SCANCODE_RETURN) {
        if (press && (key.keysym.mod & KMOD_ALT)) {
            Sdl.ReturnTakenByAlt = true;
            ToggleFullScreen();
            return;
        }
        if (!press && Sdl.ReturnTakenByAlt) {
            Sdl.ReturnTakenByAlt = false;
            return;
        }
    }
    // Ctrl+Shift+V pastes the clipboard; the V reaches no key, down or up.
    if (key.keysym.scancode == SDL_SCANCODE_V) {
        if (press && (key.keysym.mod & KMOD_CTRL) && (key.keysym.mod & KMOD_SHIFT)) {
            Sdl.VTakenByPaste = true;
            PasteClipboard();
            return;
        }
        if (!press && Sdl.VTakenByPaste) {
            Sdl.VTakenByPaste = false;
            return;
        }
    }
    const SDL_Scancode scancode = key.keysym.scancode;
    if (KeySettings.Mode == KeyboardMode::Symbolic && scancode >= 0 && scancode < SDL_NUM_SCANCODES) {
        // A key that is typing a character is waiting for its text or released as it was typed.
        SettlePendingText();
        if (!press && Symbolic.Typed[scancode].Held) return ReleaseTypedKey(scancode);
        if (press && TypesText(key.keysym)) {
            Symbolic.Pending = scancode;
            return;
        }
        // AltGr only chooses the character a key types.
        if (scancode == SDL_SCANCODE_RALT) return;
    }
    HostKeyCode code;
    if (RemappedKeyForScancode(scancode, &code)) QueueHostKey(code.Code, code.Extended, press);
}

static void SdlPump() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: HandleKey(event.key); break;
        case SDL_TEXTINPUT:
            if (KeySettings.Mode == KeyboardMode::Symbolic) TakeText(event.text.text);
            break;
        case SDL_QUIT:
            // As F10: the keyboard raises the quit request on its release.
            QueueHostKey(68, false, true);
            QueueHostKey(68, false, false);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                Sdl.NeedsDrawing = true;
            break;
        case SDL_DROPFILE:
            RecordDrop(event.drop.file);
            DisplayFileDropped(event.drop.file);
            SDL_free(event.drop.file);
            break;
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED: ControllersHandleEvent(event); break;
        default: break;
        }
    }
    if (KeySettings.Mode == KeyboardMode::Symbolic) SettlePendingText();
    ControllersUpdate();
}

static void SdlSetTitle(const char* title) {
    SDL_SetWindowTitle(Sdl.Window, title);
}

SDL_Window* SdlDisplayWindow() {
    return Sdl.Window;
}

const DisplayOps SdlDisplay = {SdlOpen,     SdlPresent, SdlPump,       SdlClose,
                               SdlSetTitle, SdlSetLook, PasteClipboard};

bool SdlDisplayDrawsLookOnGpu() {
    return Sdl.Window && Sdl.GpuLook;
}
