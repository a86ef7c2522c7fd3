// A stand-in for a desktop's clipboard manager, for the GUI tests on a virtual display. It speaks
// the one part of the freedesktop ClipboardManager protocol that keeps a clipboard alive after its
// program exits, and nothing else:
//
//     mct_clipboard_manager READY_FILE LOG_FILE [HOLD_MS]
//
// It takes the CLIPBOARD_MANAGER selection of the display in DISPLAY and then creates READY_FILE.
// When a program hands its clipboard over (a SAVE_TARGETS request to CLIPBOARD_MANAGER), it asks
// the CLIPBOARD owner for the text as UTF8_STRING and answers the request. Once the window that
// asked is destroyed (the program has exited), it takes the CLIPBOARD selection and serves the
// text (TARGETS, UTF8_STRING and text/plain;charset=utf-8) until another program copies something. Each hand-over
// appends one line to LOG_FILE: "save-targets <bytes>" once the text is kept, "save-targets refused" when the owner
// gave none. With HOLD_MS it is a slow manager: a hand-over first appends "holding", and is taken
// up only HOLD_MS milliseconds later (the program that asked waits meanwhile).
//
// It ends on SIGTERM or SIGINT, and by itself after two minutes, so that a test that dies cannot
// leave it running.
#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

struct Atoms {
    Atom manager, saveTargets, clipboard, targets, utf8, textPlain, stored, null;
};

Atoms InternAtoms(Display* display)
{
    auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    return {atom("CLIPBOARD_MANAGER"), atom("SAVE_TARGETS"), atom("CLIPBOARD"),
            atom("TARGETS"),           atom("UTF8_STRING"),  atom("text/plain;charset=utf-8"),
            atom("MCT_STORED_TEXT"),   atom("NULL")};
}

void Notify(Display* display, const XSelectionRequestEvent& request, Atom property)
{
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = property;
    reply.xselection.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

// Old requestors pass no property; the target then names it (ICCCM 2.2).
Atom ReplyProperty(const XSelectionRequestEvent& request)
{
    return request.property != None ? request.property : request.target;
}

// The text of a SelectionNotify for our own conversion request, or false when the owner refused.
bool ReadStoredText(Display* display, Window window, const Atoms& atoms, std::string& text)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, atoms.stored, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                           &after, &data) != Success)
        return false;
    const bool ok = data != nullptr && format == 8 && (type == atoms.utf8 || type == atoms.textPlain);
    if (ok)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data != nullptr)
        XFree(data);
    return ok;
}

// Set when the window to watch was already gone (BadWindow); any other X error is ignored too:
// a window of another client can vanish at any moment.
bool g_windowGone = false;

int OnXError(Display*, XErrorEvent* error)
{
    if (error->error_code == BadWindow)
        g_windowGone = true;
    return 0;
}

void TakeClipboard(Display* display, Window window, const Atoms& atoms, bool& ownsClipboard)
{
    XSetSelectionOwner(display, atoms.clipboard, window, CurrentTime);
    ownsClipboard = XGetSelectionOwner(display, atoms.clipboard) == window;
}

void AppendLog(const std::string& path, const std::string& line)
{
    std::ofstream(path, std::ios::app) << line << '\n';
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s READY_FILE LOG_FILE [HOLD_MS]\n", argv[0]);
        return 2;
    }
    const std::string readyFile = argv[1], logFile = argv[2];
    const std::chrono::milliseconds hold(argc == 4 ? std::strtol(argv[3], nullptr, 10) : 0);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "mct_clipboard_manager: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(OnXError);
    const Atoms atoms = InternAtoms(display);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, window, PropertyChangeMask);
    XSetSelectionOwner(display, atoms.manager, window, CurrentTime);
    if (XGetSelectionOwner(display, atoms.manager) != window) {
        std::fprintf(stderr, "mct_clipboard_manager: another clipboard manager runs\n");
        return 1;
    }
    XSync(display, False);
    std::ofstream(readyFile) << "ready\n";

    std::string text;  // what it serves once it owns CLIPBOARD
    bool ownsClipboard = false;
    bool fetching = false;  // a hand-over is waiting for the owner's text
    XSelectionRequestEvent handOver{};
    Window waitingFor = None;  // the window of a program that handed its clipboard over
    bool holding = false;      // a hand-over waits for the hold to pass
    std::chrono::steady_clock::time_point heldUntil;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!g_stop && std::chrono::steady_clock::now() < deadline) {
        if (holding && std::chrono::steady_clock::now() >= heldUntil) {
            holding = false;
            XConvertSelection(display, atoms.clipboard, atoms.utf8, atoms.stored, window, CurrentTime);
            XFlush(display);
        }
        if (XPending(display) == 0) {
            pollfd wait = {ConnectionNumber(display), POLLIN, 0};
            poll(&wait, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            const Atom property = ReplyProperty(request);
            if (request.selection == atoms.manager && request.target == atoms.saveTargets && !fetching) {
                handOver = request;
                fetching = true;
                if (hold.count() > 0) {
                    AppendLog(logFile, "holding");
                    holding = true;
                    heldUntil = std::chrono::steady_clock::now() + hold;
                } else {
                    XConvertSelection(display, atoms.clipboard, atoms.utf8, atoms.stored, window, CurrentTime);
                    XFlush(display);
                }
            } else if (request.selection == atoms.clipboard && ownsClipboard && request.target == atoms.targets) {
                const Atom offered[] = {atoms.targets, atoms.utf8, atoms.textPlain};
                XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered), 3);
                Notify(display, request, property);
            } else if (request.selection == atoms.clipboard && ownsClipboard &&
                       (request.target == atoms.utf8 || request.target == atoms.textPlain)) {
                XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
                Notify(display, request, property);
            } else {
                Notify(display, request, None);
            }
        } else if (event.type == SelectionNotify && fetching && event.xselection.selection == atoms.clipboard) {
            fetching = false;
            const Atom property = ReplyProperty(handOver);
            std::string received;
            if (event.xselection.property != None && ReadStoredText(display, window, atoms, received)) {
                text = received;
                AppendLog(logFile, "save-targets " + std::to_string(text.size()));
                // The program keeps serving its clipboard while it runs; the manager takes over
                // when the window that asked is destroyed, as the program exits.
                waitingFor = handOver.requestor;
                XSelectInput(display, waitingFor, StructureNotifyMask);
                // SAVE_TARGETS has only a side effect; its reply is an empty property of type NULL.
                XChangeProperty(display, handOver.requestor, property, atoms.null, 32, PropModeReplace, nullptr, 0);
                Notify(display, handOver, property);
                XSync(display, False);
                if (g_windowGone) {
                    g_windowGone = false;
                    TakeClipboard(display, window, atoms, ownsClipboard);
                    waitingFor = None;
                }
            } else {
                AppendLog(logFile, "save-targets refused");
                Notify(display, handOver, None);
            }
        } else if (event.type == DestroyNotify && waitingFor != None && event.xdestroywindow.window == waitingFor) {
            waitingFor = None;
            TakeClipboard(display, window, atoms, ownsClipboard);
        } else if (event.type == SelectionClear && event.xselectionclear.selection == atoms.clipboard) {
            // Another program copied something: it serves the clipboard now.
            ownsClipboard = false;
            text.clear();
        }
    }
    XCloseDisplay(display);
    return 0;
}
