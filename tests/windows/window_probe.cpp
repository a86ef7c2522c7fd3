// Looks at the tool's window from outside, as another program (or a screen reader) would, through
// the Win32 window and GDI functions only:
//
//   window_probe <title> <send label> <enabled|disabled> <point size> <faces> <step>
//
// <faces> maps each face the form asks for to the installed family that the prefix has stand in
// for it, the window's own first: "Segoe UI=Tahoma|Microsoft YaHei UI=WenQuanYi Micro Hei".
// First the probe checks the prefix: GDI must realise each face as its family (or every width
// measured here would be another face's), and draw Latin and Chinese letters in each (a window of
// either language shows both: the language names, and Chinese input in an English window). Then it
// waits (bounded) for a top-level window with exactly this title and does one step:
// - opened: the window as it opened. Its first button carries the label given for "Send" (which
//   tells the window's language) and is enabled or disabled as expected; every field (text field
//   or combo box) that follows a static text has that text as its name for a screen reader
//   (Active Accessibility), Windows' own rule, which the form relies on; and the layout checks
//   below. It prints the screen rectangle of the client area and of the bottom row ("client",
//   "last") for the screenshot check of exe-test.
// - expanded: presses "..." and checks the window with the feature area shown; presses it again
//   to hide the area; then presses "Copy to clipboard" twice on the empty form, so that two
//   message boxes come and go (each must be centred on the window, as wxCENTRE asks), presses
//   "..." once more and checks the expanded window again: a window that had a message box over
//   it must redraw as cleanly as one that had none. The window is left expanded.
// - close: closes the window as a user does (WM_CLOSE) and waits for it to go.
// - busy: fills in the required values and the reply address and presses "Send" against a relay
//   that holds its reply to the message, so that the window answers nothing for a while (the
//   send holds its one thread). Meanwhile it presses Escape (SendInput, as the keyboard does) and
//   asks for the window to be closed as the taskbar does (SC_CLOSE). Then the outcome's message
//   box must show and stay up until the probe presses its button, and the window must close
//   after it. It prints how long the window answered nothing and how long the box stayed up.
//
// The layout checks: every visible control lies inside the client area and inside the work area
// of the window's monitor (the screen without the taskbar); no visible text is clipped (each line
// of a label, button or check box fits the control's width, with room for the mark of a check
// box or radio button, in the window's font, which the probe makes again from the face and size
// given at the window's DPI: a font handle of another process cannot be used here); no character
// of any visible text is drawn as the missing-glyph box; and on screen, the frame of every box is
// drawn whole and the client area looks exactly as it does after the window has repainted all of
// itself.
//
// Every problem is printed as a line starting "problem:". Exit status 0 when every check passed.
#include <windows.h>

#include <oleacc.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Control identifiers of the form that the probe presses.
constexpr int kCopyButtonId = 6000;
constexpr int kFeaturesButtonId = 6001;
constexpr int kSendButtonId = 6033;
// Client height, in pixels at 96 DPI, that the feature area adds.
constexpr int kFeatureAreaHeight = 110;

struct Control {
    HWND window;
    std::wstring className;
    std::wstring text;
    RECT rect;  // screen coordinates
    bool visible;
    bool enabled;
    LONG style;
};

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    // Class names compare without regard to case.
    CharLowerW(name);
    return name;
}

std::wstring TextOf(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string Utf8(const std::wstring& text)
{
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM list)
{
    Control control;
    control.window = window;
    control.className = ClassOf(window);
    control.text = TextOf(window);
    GetWindowRect(window, &control.rect);
    control.visible = IsWindowVisible(window) != FALSE;
    control.enabled = IsWindowEnabled(window) != FALSE;
    control.style = GetWindowLongW(window, GWL_STYLE);
    reinterpret_cast<std::vector<Control>*>(list)->push_back(control);
    return TRUE;
}

std::vector<Control> ControlsOf(HWND frame)
{
    std::vector<Control> controls;
    EnumChildWindows(frame, CollectChild, reinterpret_cast<LPARAM>(&controls));
    return controls;
}

bool IsCheckOrRadio(const Control& control)
{
    const LONG type = control.style & BS_TYPEMASK;
    return control.className == L"button" &&
           (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON ||
            type == BS_3STATE || type == BS_AUTO3STATE);
}

bool IsGroupBox(const Control& control)
{
    return control.className == L"button" && (control.style & BS_TYPEMASK) == BS_GROUPBOX;
}

std::string Describe(const Control& control)
{
    return Utf8(control.className) + " \"" + Utf8(control.text) + "\"";
}

// "&" marks a mnemonic and is not drawn.
std::wstring WithoutMnemonics(std::wstring line)
{
    for (size_t at = line.find(L'&'); at != std::wstring::npos; at = line.find(L'&', at + 1))
        line.erase(at, 1);
    return line;
}

// The widest line of the control's text in the font selected into `dc`, in pixels.
int WidestLine(const Control& control, HDC dc)
{
    int widest = 0;
    size_t begin = 0;
    while (begin <= control.text.size()) {
        size_t end = control.text.find(L'\n', begin);
        if (end == std::wstring::npos)
            end = control.text.size();
        const std::wstring line = WithoutMnemonics(control.text.substr(begin, end - begin));
        SIZE size = {};
        GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size);
        if (size.cx > widest)
            widest = size.cx;
        begin = end + 1;
    }
    return widest;
}

// The window's DPI (96 at 100 %), through functions that older systems lack.
UINT DpiOf(HWND window)
{
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    const auto getDpi = reinterpret_cast<GetDpiForWindowFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    const UINT dpi = getDpi ? getDpi(window) : 0;
    return dpi != 0 ? dpi : 96;
}

// Window coordinates in physical pixels, as the screen has them: a DPI-unaware caller would get
// them scaled.
void BecomeDpiAware()
{
    using SetContextFunction = BOOL(WINAPI*)(HANDLE);
    const auto setContext = reinterpret_cast<SetContextFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    if (setContext)
        setContext(reinterpret_cast<HANDLE>(-4));  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
}

bool RunsUnderWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The font as the window makes it: Swiss family, normal weight, default character set.
HFONT MakeFont(const std::wstring& face, int pointSize, UINT dpi)
{
    LOGFONTW logFont = {};
    logFont.lfHeight = -MulDiv(pointSize, static_cast<int>(dpi), 72);
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = DEFAULT_CHARSET;
    logFont.lfPitchAndFamily = FF_SWISS;
    lstrcpynW(logFont.lfFaceName, face.c_str(), LF_FACESIZE);
    return CreateFontIndirectW(&logFont);
}

// The family of the face that GDI realises for `font`, from the font itself (GetTextFace answers
// the name asked for when it is a substitute).
std::wstring RealisedFamily(HDC dc, HFONT font)
{
    const HGDIOBJ old = SelectObject(dc, font);
    std::wstring family;
    const UINT size = GetOutlineTextMetricsW(dc, 0, nullptr);
    if (size != 0) {
        std::vector<char> buffer(size);
        auto* metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
        if (GetOutlineTextMetricsW(dc, size, metrics) != 0)
            family =
                reinterpret_cast<const wchar_t*>(buffer.data() + reinterpret_cast<uintptr_t>(metrics->otmpFamilyName));
    }
    SelectObject(dc, old);
    return family;
}

// Whether `c` is drawn in the font selected into `dc` as the glyph that stands for a character
// the font (and the faces linked to it) lacks.
class GlyphChecker {
public:
    GlyphChecker(HDC dc, int size) : m_dc(dc), m_size(size)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = size;
        info.bmiHeader.biHeight = -size;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        m_bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        m_old = SelectObject(dc, m_bitmap);
        // U+0378 is unassigned: no face has it, so it is drawn as the missing glyph.
        m_missing = Draw(L'\x0378');
    }
    ~GlyphChecker()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
    }
    bool IsMissing(wchar_t c)
    {
        if (c <= L' ' || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        const auto known = m_known.find(c);
        if (known != m_known.end())
            return known->second;
        const bool missing = Draw(c) == m_missing;
        m_known[c] = missing;
        return missing;
    }

private:
    std::vector<uint32_t> Draw(wchar_t c)
    {
        RECT all = {0, 0, m_size, m_size};
        FillRect(m_dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetBkMode(m_dc, TRANSPARENT);
        TextOutW(m_dc, 1, 1, &c, 1);
        GdiFlush();
        return std::vector<uint32_t>(m_bits, m_bits + static_cast<size_t>(m_size) * static_cast<size_t>(m_size));
    }
    HDC m_dc;
    int m_size;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    uint32_t* m_bits = nullptr;
    std::vector<uint32_t> m_missing;
    std::map<wchar_t, bool> m_known;
};

int CALLBACK NoteFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// Checks that GDI realises `face` as the installed family `expected` and draws `sample` in it
// without missing glyphs; returns the number of problems.
int CheckRealisedFace(const std::wstring& face, const std::wstring& expected, int pointSize, const std::wstring& sample)
{
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTW query = {};
    query.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(query.lfFaceName, expected.c_str(), LF_FACESIZE);
    bool installed = false;
    EnumFontFamiliesExW(dc, &query, NoteFamily, reinterpret_cast<LPARAM>(&installed), 0);
    HFONT asked = MakeFont(face, pointSize, 96);
    HFONT standIn = MakeFont(expected, pointSize, 96);
    const std::wstring realised = RealisedFamily(dc, asked);
    const std::wstring standInFamily = RealisedFamily(dc, standIn);
    std::wstring missing;
    {
        const HGDIOBJ old = SelectObject(dc, asked);
        GlyphChecker glyphs(dc, MulDiv(pointSize, 96, 72) * 3);
        for (wchar_t c : sample)
            if (glyphs.IsMissing(c))
                missing += c;
        SelectObject(dc, old);
    }
    DeleteObject(asked);
    DeleteObject(standIn);
    DeleteDC(dc);
    std::printf("font: \"%s\" realised as %s\n", Utf8(face).c_str(), Utf8(realised).c_str());
    int problems = 0;
    if (!installed || realised.empty() || realised != standInFamily) {
        std::printf(
            "problem: \"%s\" should be realised as the installed %s, GDI gives %s (the prefix's "
            "font mapping, tests/windows/wine-prefix)\n",
            Utf8(face).c_str(), Utf8(expected).c_str(), Utf8(realised).c_str());
        ++problems;
    }
    if (!missing.empty()) {
        std::printf("problem: \"%s\" draws \"%s\" as missing glyphs (the prefix's font link)\n", Utf8(face).c_str(),
                    Utf8(missing).c_str());
        ++problems;
    }
    return problems;
}

// A picture of part of the screen, as the display shows it.
struct Picture {
    RECT area = {};                // screen coordinates
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, row by row
    int Width() const { return area.right - area.left; }
    int Height() const { return area.bottom - area.top; }
    uint32_t At(LONG x, LONG y) const  // screen coordinates
    {
        return pixels[static_cast<size_t>(y - area.top) * static_cast<size_t>(Width()) +
                      static_cast<size_t>(x - area.left)];
    }
};

// What the screen shows of `area`; the part of it that lies off the screen is left out (the
// expanded window at 150 % reaches below a 1080-pixel screen).
Picture TakePicture(const RECT& area)
{
    Picture picture;
    const RECT desktop = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                          GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                          GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    if (!IntersectRect(&picture.area, &area, &desktop))
        return picture;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = picture.Width();
    info.bmiHeader.biHeight = -picture.Height();  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, picture.Width(), picture.Height(), screen, area.left, area.top, SRCCOPY);
    GdiFlush();
    const auto* first = static_cast<const uint32_t*>(bits);
    picture.pixels.assign(first, first + static_cast<size_t>(picture.Width()) * static_cast<size_t>(picture.Height()));
    for (uint32_t& pixel : picture.pixels)
        pixel &= 0x00FFFFFF;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return picture;
}

// The colour most of the picture has: the window's background.
uint32_t Background(const Picture& picture)
{
    std::map<uint32_t, size_t> counts;
    for (uint32_t pixel : picture.pixels)
        ++counts[pixel];
    uint32_t colour = 0;
    size_t most = 0;
    for (const auto& [pixel, count] : counts) {
        if (count > most) {
            most = count;
            colour = pixel;
        }
    }
    return colour;
}

// How much of one edge of a box is drawn: along the middle 80 % of the edge, the share of
// positions where the line, somewhere within `band` pixels of the edge, is not the background.
// The best line of the band counts, so a frame drawn a few pixels inside the box is found too.
double EdgeDrawn(const Picture& picture, const RECT& box, char edge, int band, uint32_t background)
{
    const bool horizontal = edge == 't' || edge == 'b';
    const LONG length = horizontal ? box.right - box.left : box.bottom - box.top;
    const LONG from = length / 10, to = length - length / 10;
    double best = 0;
    for (int offset = 0; offset < band; ++offset) {
        LONG drawn = 0;
        for (LONG along = from; along < to; ++along) {
            LONG x, y;
            switch (edge) {
            case 't':
                x = box.left + along;
                y = box.top + offset;
                break;
            case 'b':
                x = box.left + along;
                y = box.bottom - 1 - offset;
                break;
            case 'l':
                x = box.left + offset;
                y = box.top + along;
                break;
            default:
                x = box.right - 1 - offset;
                y = box.top + along;
                break;
            }
            if (x >= picture.area.left && x < picture.area.right && y >= picture.area.top && y < picture.area.bottom &&
                picture.At(x, y) != background)
                ++drawn;
        }
        if (to > from)
            best = std::max(best, static_cast<double>(drawn) / static_cast<double>(to - from));
    }
    return best;
}

// The name a screen reader announces for the control, through Active Accessibility.
std::wstring AccessibleName(HWND window)
{
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&accessible))) ||
        accessible == nullptr)
        return L"";
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    std::wstring text;
    if (SUCCEEDED(accessible->get_accName(self, &name)) && name != nullptr) {
        text = name;
        SysFreeString(name);
    }
    accessible->Release();
    return text;
}

// Checks Windows' naming rule for each field of the window; returns the number of problems.
int CheckFieldNames(HWND frame, const std::vector<Control>& controls)
{
    int problems = 0;
    int named = 0;
    for (const Control& control : controls) {
        if (GetParent(control.window) != frame || (control.className != L"edit" && control.className != L"combobox"))
            continue;
        const HWND before = GetWindow(control.window, GW_HWNDPREV);
        const std::wstring name = AccessibleName(control.window);
        if (before == nullptr || ClassOf(before) != L"static") {
            // The reply address follows "Send", the language selector "Copy to clipboard": the
            // program names them itself (an annotation, which Wine does not read back).
            std::printf("unlabelled field: %s named \"%s\"\n", Utf8(control.className).c_str(), Utf8(name).c_str());
            continue;
        }
        std::wstring label = TextOf(before);
        for (wchar_t& c : label)
            if (c == L'\n')
                c = L' ';
        if (name != label) {
            std::printf("problem: the field after \"%s\" is named \"%s\"\n", Utf8(label).c_str(), Utf8(name).c_str());
            ++problems;
        } else {
            ++named;
        }
    }
    std::printf("fields named by the label before them: %d\n", named);
    return problems;
}

RECT ClientOnScreen(HWND frame)
{
    RECT client = {};
    GetClientRect(frame, &client);
    MapWindowPoints(frame, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return client;
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

BOOL CALLBACK NotePendingPaint(HWND window, LPARAM pending)
{
    if (GetUpdateRect(window, nullptr, FALSE))
        *reinterpret_cast<bool*>(pending) = true;
    return TRUE;
}

// Whether the window or any of its controls still has something to paint.
bool PaintPending(HWND frame)
{
    bool pending = GetUpdateRect(frame, nullptr, FALSE) != FALSE;
    EnumChildWindows(frame, NotePendingPaint, reinterpret_cast<LPARAM>(&pending));
    return pending;
}

// The caret's rectangle on screen, a little larger: it blinks, so pictures leave it out.
RECT CaretOnScreen(HWND frame)
{
    RECT caret = {};
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof(thread);
    if (GetGUIThreadInfo(GetWindowThreadProcessId(frame, nullptr), &thread) && thread.hwndCaret != nullptr) {
        caret = thread.rcCaret;
        MapWindowPoints(thread.hwndCaret, nullptr, reinterpret_cast<POINT*>(&caret), 2);
        InflateRect(&caret, 1, 1);
    }
    return caret;
}

bool SamePicture(const Picture& a, const Picture& b, const RECT& caret)
{
    for (LONG y = a.area.top; y < a.area.bottom; ++y)
        for (LONG x = a.area.left; x < a.area.right; ++x)
            if (a.At(x, y) != b.At(x, y) && !PtInRect(&caret, POINT{x, y}))
                return false;
    return true;
}

// Waits (bounded) until the program has handled everything asked of it so far (a message sent to
// its window is answered only once its thread is back in its message loop), has painted all
// there is to paint, and the screen shows it (Wine hands what a window painted to the X server a
// moment later): on a loaded machine all of that can take seconds. Returns the client area's
// picture then.
Picture Settle(HWND frame)
{
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    for (;;) {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
        if (!PaintPending(frame) || Clock::now() > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Picture last = TakePicture(ClientOnScreen(frame));
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        Picture now = TakePicture(ClientOnScreen(frame));
        if ((EqualRect(&now.area, &last.area) && SamePicture(now, last, CaretOnScreen(frame))) ||
            Clock::now() > deadline)
            return now;
        last = std::move(now);
    }
}

class Probe {
public:
    Probe(HWND frame, const std::wstring& face, int pointSize) : m_frame(frame), m_dpi(DpiOf(frame))
    {
        m_font = MakeFont(face, pointSize, m_dpi);
        m_dc = CreateCompatibleDC(nullptr);
        m_oldFont = SelectObject(m_dc, m_font);
        TEXTMETRICW metrics = {};
        GetTextMetricsW(m_dc, &metrics);
        m_lineHeight = metrics.tmHeight;
    }
    ~Probe()
    {
        SelectObject(m_dc, m_oldFont);
        DeleteDC(m_dc);
        DeleteObject(m_font);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    UINT Dpi() const { return m_dpi; }

    // The layout checks of the window once it has settled; returns the number of problems.
    int CheckLayout(const char* state)
    {
        int problems = 0;
        const Picture shown = Settle(m_frame);
        const std::vector<Control> controls = ControlsOf(m_frame);
        const RECT client = ClientOnScreen(m_frame);
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof(monitor);
        GetMonitorInfoW(MonitorFromWindow(m_frame, MONITOR_DEFAULTTONEAREST), &monitor);
        const RECT& work = monitor.rcWork;
        RECT window = {};
        GetWindowRect(m_frame, &window);
        std::printf("%s: window %ld %ld %ld %ld, client %ldx%ld, work area %ld %ld %ld %ld\n", state, window.left,
                    window.top, window.right, window.bottom, client.right - client.left, client.bottom - client.top,
                    work.left, work.top, work.right, work.bottom);
        if (window.top < work.top) {
            std::printf("problem: %s, the title bar lies above the work area\n", state);
            ++problems;
        }
        GlyphChecker glyphs(m_dc, m_lineHeight * 2);
        for (const Control& control : controls) {
            if (!control.visible)
                continue;
            const RECT& r = control.rect;
            if (!Inside(r, client)) {
                std::printf("problem: %s, %s at %ld %ld %ld %ld lies outside the client area\n", state,
                            Describe(control).c_str(), r.left, r.top, r.right, r.bottom);
                ++problems;
            }
            if (!Inside(r, work)) {
                std::printf("problem: %s, %s at %ld %ld %ld %ld lies outside the work area\n", state,
                            Describe(control).c_str(), r.left, r.top, r.right, r.bottom);
                ++problems;
            }
            std::wstring missing;
            for (wchar_t c : WithoutMnemonics(control.text))
                if (glyphs.IsMissing(c) && missing.find(c) == std::wstring::npos)
                    missing += c;
            if (!missing.empty()) {
                std::printf("problem: %s, %s draws \"%s\" as missing glyphs\n", state, Describe(control).c_str(),
                            Utf8(missing).c_str());
                ++problems;
            }
            const bool labelled = control.className == L"static" || control.className == L"button";
            if (!labelled || control.text.empty() || IsGroupBox(control))
                continue;
            // A check box or radio button draws its mark and a gap before the text; a push button
            // has its edges.
            const int room = (r.right - r.left) - (IsCheckOrRadio(control) ? GetSystemMetrics(SM_CXMENUCHECK) + 2
                                                   : control.className == L"button" ? 4
                                                                                    : 0);
            const int needed = WidestLine(control, m_dc);
            if (needed > room) {
                std::printf("problem: %s, the text \"%s\" needs %d pixels, its control has %d\n", state,
                            Utf8(control.text).c_str(), needed, room);
                ++problems;
            }
        }
        return problems + CheckDrawing(state, controls, shown);
    }

private:
    // On screen: the frame of every box drawn, and nothing that a full repaint would change.
    int CheckDrawing(const char* state, const std::vector<Control>& controls, const Picture& shown)
    {
        int problems = 0;
        const RECT& client = shown.area;  // on screen
        const uint32_t background = Background(shown);
        // A box draws its top line through the middle of its (here empty) label's line; the other
        // edges within a few pixels of the box's rectangle.
        const int band = MulDiv(4, static_cast<int>(m_dpi), 96);
        for (const Control& control : controls) {
            if (!control.visible || !IsGroupBox(control))
                continue;
            const double top = EdgeDrawn(shown, control.rect, 't', m_lineHeight, background);
            const double bottom = EdgeDrawn(shown, control.rect, 'b', band, background);
            const double left = EdgeDrawn(shown, control.rect, 'l', band, background);
            const double right = EdgeDrawn(shown, control.rect, 'r', band, background);
            const bool whole = top >= 0.9 && bottom >= 0.9 && left >= 0.9 && right >= 0.9;
            std::printf("%s%s, frame of the box at %ld %ld: top %.0f %%, bottom %.0f %%, left %.0f %%, right %.0f %%\n",
                        whole ? "" : "problem: ", state, control.rect.left, control.rect.top, top * 100, bottom * 100,
                        left * 100, right * 100);
            if (!whole)
                ++problems;
        }

        // What a full repaint draws: every control of the window asked to paint itself again.
        // The caret, which blinks, is left out of the comparison.
        RedrawWindow(m_frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        const Picture repainted = Settle(m_frame);
        if (!EqualRect(&repainted.area, &client)) {
            std::printf("problem: %s, the window moved or changed its size on a repaint\n", state);
            return problems + 1;
        }
        const RECT caret = CaretOnScreen(m_frame);
        std::map<HWND, long> differing;  // by the smallest visible control that holds the pixel
        long total = 0;
        for (LONG y = client.top; y < client.bottom; ++y) {
            for (LONG x = client.left; x < client.right; ++x) {
                const POINT at = {x, y};
                if (shown.At(x, y) == repainted.At(x, y) || PtInRect(&caret, at))
                    continue;
                // Which control the pixels belong to, for the first ones: enough to name them.
                if (++total > 20000)
                    continue;
                HWND holder = m_frame;
                LONG smallest = LONG_MAX;
                for (const Control& control : controls) {
                    const LONG area =
                        (control.rect.right - control.rect.left) * (control.rect.bottom - control.rect.top);
                    if (control.visible && PtInRect(&control.rect, at) && area < smallest) {
                        smallest = area;
                        holder = control.window;
                    }
                }
                ++differing[holder];
            }
        }
        if (total == 0) {
            std::printf("%s: the screen shows what a full repaint draws\n", state);
        } else {
            std::printf("problem: %s, %ld pixels on screen differ from what a full repaint draws:\n", state, total);
            for (const auto& [window, count] : differing) {
                RECT r = {};
                GetWindowRect(window, &r);
                std::printf("  %ld in %s %s at %ld %ld %ld %ld\n", count, Utf8(ClassOf(window)).c_str(),
                            window == m_frame ? "(the window itself)" : ("\"" + Utf8(TextOf(window)) + "\"").c_str(),
                            r.left, r.top, r.right, r.bottom);
            }
            ++problems;
        }
        return problems;
    }

    HWND m_frame;
    UINT m_dpi;
    HFONT m_font = nullptr;
    HDC m_dc = nullptr;
    HGDIOBJ m_oldFont = nullptr;
    int m_lineHeight = 0;
};

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Presses a button of the window as a mouse click does (the program handles it in its own
// thread, modal loops included).
bool PressButton(HWND frame, int id)
{
    HWND button = GetDlgItem(frame, id);
    if (button == nullptr || !IsWindowVisible(button))
        return false;
    PostMessageW(button, BM_CLICK, 0, 0);
    return true;
}

// Presses "..." and waits until the client area has grown or shrunk by the feature area.
bool ToggleFeatures(HWND frame, bool show, UINT dpi)
{
    RECT before = {};
    GetClientRect(frame, &before);
    const LONG step = MulDiv(kFeatureAreaHeight, static_cast<int>(dpi), 96);
    const LONG expected = before.bottom + (show ? step : -step);
    if (!PressButton(frame, kFeaturesButtonId)) {
        std::printf("problem: no \"...\" button (identifier %d)\n", kFeaturesButtonId);
        return false;
    }
    const bool resized = WaitFor(
        [&] {
            RECT now = {};
            GetClientRect(frame, &now);
            return now.bottom == expected;
        },
        std::chrono::seconds(10));
    if (!resized) {
        RECT now = {};
        GetClientRect(frame, &now);
        std::printf("problem: after \"...\" the client height is %ld, expected %ld\n", now.bottom, expected);
        return false;
    }
    return true;
}

struct BoxSearch {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindMessageBox(HWND window, LPARAM search)
{
    auto* s = reinterpret_cast<BoxSearch*>(search);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == s->process && IsWindowVisible(window) && ClassOf(window) == L"#32770" &&
        TextOf(window) == L"Message") {
        s->found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindPushButton(HWND window, LPARAM found)
{
    const LONG type = GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK;
    if (ClassOf(window) == L"button" && IsWindowVisible(window) &&
        (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Presses "Copy to clipboard", waits for the message box, checks that it is centred on the window
// and closes it with its button; returns the number of problems.
int ShowAndCloseMessageBox(HWND frame, int number)
{
    BoxSearch search = {0, nullptr};
    GetWindowThreadProcessId(frame, &search.process);
    if (!PressButton(frame, kCopyButtonId)) {
        std::printf("problem: no \"Copy to clipboard\" button (identifier %d)\n", kCopyButtonId);
        return 1;
    }
    const bool shown = WaitFor(
        [&] {
            search.found = nullptr;
            EnumWindows(FindMessageBox, reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        },
        std::chrono::seconds(10));
    if (!shown) {
        std::printf("problem: \"Copy to clipboard\" on the empty form showed no message box\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const HWND box = search.found;
    RECT boxRect = {}, frameRect = {};
    GetWindowRect(box, &boxRect);
    GetWindowRect(frame, &frameRect);
    const LONG width = boxRect.right - boxRect.left, height = boxRect.bottom - boxRect.top;
    const LONG centredX = frameRect.left + (frameRect.right - frameRect.left - width) / 2;
    const LONG centredY = frameRect.top + (frameRect.bottom - frameRect.top - height) / 2;
    const bool centred = std::labs(boxRect.left - centredX) <= 2 && std::labs(boxRect.top - centredY) <= 2;
    int problems = 0;
    if (centred) {
        std::printf("message box %d at %ld %ld, centred on the window\n", number, boxRect.left, boxRect.top);
    } else if (number > 1 && RunsUnderWine() && std::labs(boxRect.left - frameRect.left) <= 4 &&
               std::labs(boxRect.top - frameRect.top) <= 4) {
        // Wine's task dialog (comctl32) positions only the first task dialog of a process; every
        // later one stays where it was created, at its owner's top-left corner. Windows centres
        // each one on its owner, as the program asks (TDF_POSITION_RELATIVE_TO_WINDOW).
        std::printf(
            "message box %d at %ld %ld, the window's top-left corner (Wine places every task dialog "
            "after a process's first there; centred would be %ld %ld)\n",
            number, boxRect.left, boxRect.top, centredX, centredY);
    } else {
        std::printf("problem: message box %d at %ld %ld, centred on the window would be %ld %ld\n", number,
                    boxRect.left, boxRect.top, centredX, centredY);
        ++problems;
    }
    HWND ok = nullptr;
    EnumChildWindows(box, FindPushButton, reinterpret_cast<LPARAM>(&ok));
    if (ok == nullptr) {
        std::printf("problem: the message box has no button\n");
        PostMessageW(box, WM_CLOSE, 0, 0);
        return problems + 1;
    }
    PostMessageW(ok, BM_CLICK, 0, 0);
    if (!WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, std::chrono::seconds(10))) {
        std::printf("problem: the message box did not close\n");
        return problems + 1;
    }
    Settle(frame);
    return problems;
}

// The opened window: "Send", the field names and the layout; prints "client" and "last".
int CheckOpened(HWND frame, Probe& probe, const std::wstring& sendLabel, bool sendEnabled)
{
    int problems = probe.CheckLayout("opened");
    const std::vector<Control> controls = ControlsOf(frame);
    const RECT client = ClientOnScreen(frame);
    std::printf("client %ld %ld %ld %ld\n", client.left, client.top, client.right, client.bottom);
    std::printf("dpi %u\n", probe.Dpi());

    const Control* send = nullptr;
    const Control* last = nullptr;
    LONG lastTop = client.top;
    for (const Control& control : controls) {
        if (control.className == L"button" && !IsCheckOrRadio(control) && !IsGroupBox(control) && send == nullptr)
            send = &control;
        if (control.visible && control.rect.top >= lastTop) {
            lastTop = control.rect.top;
            last = &control;
        }
    }
    CoInitialize(nullptr);
    problems += CheckFieldNames(frame, controls);
    if (send == nullptr) {
        std::printf("problem: no button in the window\n");
        ++problems;
    } else {
        std::printf("send \"%s\" %s\n", Utf8(send->text).c_str(), send->enabled ? "enabled" : "disabled");
        if (send->text != sendLabel) {
            std::printf("problem: the first button is \"%s\", expected \"%s\"\n", Utf8(send->text).c_str(),
                        Utf8(sendLabel).c_str());
            ++problems;
        }
        if (send->enabled != sendEnabled) {
            std::printf("problem: \"Send\" is %s, expected %s\n", send->enabled ? "enabled" : "disabled",
                        sendEnabled ? "enabled" : "disabled");
            ++problems;
        }
    }
    if (last != nullptr)
        std::printf("last %ld %ld %ld %ld\n", last->rect.left, last->rect.top, last->rect.right, last->rect.bottom);
    std::printf("controls %zu\n", controls.size());
    return problems;
}

// The feature area shown, hidden, and shown again after two message boxes; left shown.
int CheckExpanded(HWND frame, Probe& probe)
{
    int problems = 0;
    if (!ToggleFeatures(frame, true, probe.Dpi()))
        return 1;
    problems += probe.CheckLayout("expanded");
    if (!ToggleFeatures(frame, false, probe.Dpi()))
        return problems + 1;
    for (int number = 1; number <= 2; ++number)
        problems += ShowAndCloseMessageBox(frame, number);
    if (!ToggleFeatures(frame, true, probe.Dpi()))
        return problems + 1;
    problems += probe.CheckLayout("expanded after message boxes");
    return problems;
}

BOOL CALLBACK CollectStaticText(HWND window, LPARAM text)
{
    if (ClassOf(window) == L"static" && IsWindowVisible(window))
        *reinterpret_cast<std::wstring*>(text) += TextOf(window) + L"\n";
    return TRUE;
}

// Whether the window's thread answers a message within a quarter of a second.
bool Answers(HWND frame)
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_NORMAL, 250, &result) != 0;
}

void PressEscape()
{
    INPUT keys[2] = {};
    for (INPUT& key : keys) {
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = VK_ESCAPE;
    }
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
}

// A send during which the user presses Escape and asks for the window to be closed.
int CheckBusySend(HWND frame)
{
    // The text fields in the order the form creates them: the reply address, the machine code, the
    // licensee, the reseller, the two panel counts, the version.
    std::vector<HWND> fields;
    for (const Control& control : ControlsOf(frame))
        if (GetParent(control.window) == frame && control.className == L"edit")
            fields.push_back(control.window);
    if (fields.size() < 7) {
        std::printf("problem: %zu text fields, the form has more\n", fields.size());
        return 1;
    }
    SetWindowTextW(fields[0], L"buyer@example.test");
    SetWindowTextW(fields[2], L"Example Co");
    SetWindowTextW(fields[3], L"Reseller");
    SetWindowTextW(fields[6], L"V3.0.0");
    SetForegroundWindow(frame);
    BoxSearch search = {0, nullptr};
    GetWindowThreadProcessId(frame, &search.process);
    if (!PressButton(frame, kSendButtonId)) {
        std::printf("problem: no \"Send\" button (identifier %d)\n", kSendButtonId);
        return 1;
    }
    if (!WaitFor([&] { return !Answers(frame); }, std::chrono::seconds(10))) {
        std::printf("problem: the window never became busy with the send\n");
        return 1;
    }
    const auto busy = Clock::now();
    PressEscape();
    PostMessageW(frame, WM_SYSCOMMAND, SC_CLOSE, 0);
    std::printf("while the window was busy: Escape pressed, SC_CLOSE posted\n");
    // Looked for often: a box that a queued Escape closes is up for milliseconds.
    const auto findBox = [&] {
        search.found = nullptr;
        EnumWindows(FindMessageBox, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    };
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (!findBox() && Clock::now() < deadline && IsWindow(frame))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    std::printf("the window answered nothing for %.1f s after it was seen busy\n", seconds(Clock::now() - busy));
    if (search.found == nullptr) {
        std::printf("problem: no message box showed the outcome (or it closed before the probe saw it)\n");
        return 1;
    }
    const HWND box = search.found;
    const auto shown = Clock::now();
    std::wstring text;
    EnumChildWindows(box, CollectStaticText, reinterpret_cast<LPARAM>(&text));
    int problems = 0;
    if (text.find(L"Your request has been sent") == std::wstring::npos) {
        std::printf("problem: the outcome's box says \"%s\"\n", Utf8(text).c_str());
        ++problems;
    }
    // Long enough for any input that was waiting for the box to have reached it.
    WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, std::chrono::milliseconds(1500));
    if (!IsWindow(box) || !IsWindowVisible(box)) {
        std::printf("problem: the outcome's box closed after %.3f s, before it could be seen\n",
                    seconds(Clock::now() - shown));
        ++problems;
    } else {
        std::printf("the outcome's box stayed up until the probe closed it\n");
        HWND ok = nullptr;
        EnumChildWindows(box, FindPushButton, reinterpret_cast<LPARAM>(&ok));
        PostMessageW(ok != nullptr ? ok : box, ok != nullptr ? BM_CLICK : WM_CLOSE, 0, 0);
    }
    if (!WaitFor([&] { return !IsWindow(frame); }, std::chrono::seconds(10))) {
        std::printf("problem: the close request made during the send was lost: the window stays open\n");
        ++problems;
    } else {
        std::printf("the window closed after the outcome's box\n");
    }
    return problems;
}

int Close(HWND frame)
{
    PostMessageW(frame, WM_CLOSE, 0, 0);
    if (!WaitFor([&] { return !IsWindow(frame); }, std::chrono::seconds(20))) {
        std::printf("problem: the window did not close\n");
        return 1;
    }
    return 0;
}

}  // namespace

int main()
{
    // The wide command line: a label such as "发送" does not survive the ANSI code page.
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 7) {
        std::fprintf(stderr,
                     "usage: window_probe <title> <send label> <enabled|disabled> <point size> "
                     "<face=family|...> <opened|expanded|close|busy>\n");
        return 2;
    }
    BecomeDpiAware();
    const std::wstring title = argv[1];
    const std::wstring sendLabel = argv[2];
    const bool sendEnabled = std::wstring(argv[3]) == L"enabled";
    const int pointSize = _wtoi(argv[4]);
    std::vector<std::pair<std::wstring, std::wstring>> faces;
    for (std::wstring rest = argv[5]; !rest.empty();) {
        const size_t bar = rest.find(L'|');
        const std::wstring pair = rest.substr(0, bar);
        const size_t equals = pair.find(L'=');
        faces.emplace_back(pair.substr(0, equals), equals == std::wstring::npos ? L"" : pair.substr(equals + 1));
        rest = bar == std::wstring::npos ? L"" : rest.substr(bar + 1);
    }
    const std::wstring step = argv[6];
    if (faces.empty()) {
        std::fprintf(stderr, "window_probe: no faces given\n");
        return 2;
    }
    const std::wstring& face = faces.front().first;

    int problems = 0;
    if (step != L"close" && step != L"busy") {
        for (const auto& [asked, family] : faces)
            problems += CheckRealisedFace(asked, family, pointSize, L"Send 发送 English 简体中文");
    }

    // The window appears once the tool has computed the machine code and probed the relay.
    HWND frame = nullptr;
    const bool found =
        WaitFor([&] { return (frame = FindWindowW(nullptr, title.c_str())) != nullptr && IsWindowVisible(frame); },
                std::chrono::seconds(60));
    if (!found) {
        std::printf("problem: no visible window titled \"%s\"\n", Utf8(title).c_str());
        return 1;
    }
    // Let it finish its first layout and paint.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    if (step == L"close") {
        problems += Close(frame);
    } else if (step == L"busy") {
        problems += CheckBusySend(frame);
    } else {
        Probe probe(frame, face, pointSize);
        problems +=
            step == L"expanded" ? CheckExpanded(frame, probe) : CheckOpened(frame, probe, sendLabel, sendEnabled);
    }
    return problems == 0 ? 0 : 1;
}
