// The program's window as a screen reader sees it through Microsoft Active Accessibility, read
// from another process: every unit's accessible role and name against the table below (units
// found by their control ID, the place in the window definition counted from 1). Then it
// presses 检测更新 and listens for the version label's EVENT_OBJECT_NAMECHANGE. The update host
// is a socket of the probe's own that takes the connection and answers nothing until the probe
// has heard "正在检查更新..."; then it hangs up, the check fails, and the label must announce
// the version again.
// Usage: msaa_probe.exe QUAVIK_EXE. Starts the program itself (in a job that ends it with the
// probe) and ends it. Prints one "ok"/"FAIL" line per check (UTF-8); exit code 0 when all
// passed, 1 otherwise, 2 when the program or its window did not appear. Waits for conditions
// with deadlines, never for fixed times.
#include <oleacc.h>
#include <windows.h>
#include <winsock2.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

// One row of the table: the control ID the unit must have, the label used in the report lines, and
// the MSAA role and name a screen reader must get.
struct ExpectedUnit {
    int id;
    const wchar_t* unit;
    LONG role;
    const wchar_t* name;
};

// The label's name at start and again after the failed check, and the name it must announce while
// the check runs.
constexpr const wchar_t* kVersionText = L"当前版本：1.0.0.0";
constexpr const wchar_t* kCheckingText = L"正在检查更新...";
// Control IDs from the table: the label whose name changes are heard, and the button that starts
// the check.
constexpr int kVersionLabelId = 1;
constexpr int kUpdateButtonId = 5;

// clang-format off
constexpr ExpectedUnit kExpected[] = {
    { 1, L"标签",          ROLE_SYSTEM_STATICTEXT, kVersionText},
    { 2, L"按钮5",         ROLE_SYSTEM_PUSHBUTTON, L"待添加"},
    { 3, L"按钮4",         ROLE_SYSTEM_PUSHBUTTON, L"待添加"},
    { 4, L"按钮3",         ROLE_SYSTEM_PUSHBUTTON, L"待添加"},
    { 5, L"按钮2",         ROLE_SYSTEM_PUSHBUTTON, L"检测更新"},
    { 6, L"标签9",         ROLE_SYSTEM_STATICTEXT, L"友情提示：且用且珍惜"},
    { 7, L"标签8",         ROLE_SYSTEM_STATICTEXT, L"祝大家都能选上心仪的号码"},
    { 8, L"标签7",         ROLE_SYSTEM_STATICTEXT, L"靓号类型要大写哦~"},
    { 9, L"标签6",         ROLE_SYSTEM_STATICTEXT, L"提前祝大家元旦快乐~"},
    {10, L"标签5",         ROLE_SYSTEM_GRAPHIC,    L"号码徽章"},
    {11, L"标签4",         ROLE_SYSTEM_STATICTEXT, L"*类型请看下面的介绍对号入座"},
    {12, L"编辑框3",       ROLE_SYSTEM_TEXT,       L"市区id"},
    {13, L"编辑框4",       ROLE_SYSTEM_TEXT,       L"靓号类型"},
    {14, L"编辑框1",       ROLE_SYSTEM_TEXT,       L"靓号类型与省市id说明"},
    {15, L"标签3",         ROLE_SYSTEM_STATICTEXT, L"靓号类型"},
    {16, L"标签2",         ROLE_SYSTEM_STATICTEXT, L"市区id"},
    {17, L"标签1",         ROLE_SYSTEM_STATICTEXT, L"省份id"},
    {18, L"编辑框2",       ROLE_SYSTEM_TEXT,       L"省份id"},
    {19, L"按钮1",         ROLE_SYSTEM_PUSHBUTTON, L"开始选号"},
    {20, L"超文本浏览框1", ROLE_SYSTEM_PANE,       L"选号结果"},
};
// clang-format on

int failures = 0;

// The first conversion call only measures the size and the second fills the buffer; flushing after
// each line lets the output be read while the probe still waits.
void print(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                        nullptr, nullptr);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Counts failures in the global that wmain turns into the exit code.
void check(const std::wstring& name, bool condition, const std::wstring& detail = L"") {
    print((condition ? L"ok   " : L"FAIL ") + name +
          (detail.empty() ? L"" : L" (" + detail + L")"));
    if (!condition) {
        ++failures;
    }
}

// The localized role text from GetRoleTextW, then the number in hex, so a role without text can
// still be told apart.
std::wstring role_text(LONG role) {
    wchar_t text[128] = L"";
    GetRoleTextW(static_cast<DWORD>(role), text, 128);
    std::wstring hex;
    // Builds hex digits from the low end; the hex.empty() test makes a role of 0 print as "0"
    // rather than nothing. For 0x2B: 43 % 16 is 11, giving "b", then 2 gives "2b".
    for (auto value = static_cast<unsigned long>(role); hex.empty() || value != 0; value /= 16) {
        hex.insert(hex.begin(), L"0123456789abcdef"[value % 16]);
    }
    return std::wstring(text) + L" 0x" + hex;
}

VARIANT self() {
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = CHILDID_SELF;
    return child;
}

// Empty when the object gives no name; SysFreeString accepts the null left by a failed call.
std::wstring name_of(IAccessible* object, VARIANT child) {
    BSTR name = nullptr;
    std::wstring result;
    if (SUCCEEDED(object->get_accName(child, &name)) && name != nullptr) {
        result.assign(name, SysStringLen(name));
    }
    SysFreeString(name);
    return result;
}

LONG role_of(IAccessible* object) {
    VARIANT role;
    VariantInit(&role);
    LONG result = -1;
    // A role can also come back as a string; only a numeric role is taken, and anything else gives
    // -1, which matches no row.
    if (SUCCEEDED(object->get_accRole(self(), &role)) && role.vt == VT_I4) {
        result = role.lVal;
    }
    VariantClear(&role);
    return result;
}

// Runs the message loop (events arrive through it) until `done` holds or `milliseconds` pass.
template <typename Done>
bool pump_until(DWORD milliseconds, Done done) {
    const DWORD start = GetTickCount();
    while (!done()) {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= milliseconds) {
            return false;
        }
        // Waits at most 100 ms for input, so done() is tested again at least that often even when
        // no message comes, which the socket polling relies on.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(milliseconds - elapsed, 100),
                                  QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

// State shared by the enumeration callbacks, the event hook and the probe steps, all of which run
// on the probe's one thread.
DWORD program_process = 0;
HWND main_window = nullptr;
std::vector<HWND> units;
HWND version_label = nullptr;
std::vector<std::wstring> heard;

// Returning FALSE stops EnumWindows at the first visible top-level window of the program's process
// with this class.
BOOL CALLBACK find_main_window(HWND window, LPARAM) {
    wchar_t class_name[64] = L"";
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    GetClassNameW(window, class_name, 64);
    if (process == program_process && std::wstring(class_name) == L"QuavikMainWindow" &&
        IsWindowVisible(window)) {
        main_window = window;
        return FALSE;
    }
    return TRUE;
}

// EnumChildWindows also visits descendants of children; the parent test keeps only the window's
// direct children.
BOOL CALLBACK collect_unit(HWND window, LPARAM) {
    if (GetParent(window) == main_window) {
        units.push_back(window);
    }
    return TRUE;
}

HWND unit_by_id(int id) {
    for (HWND unit : units) {
        if (GetDlgCtrlID(unit) == id) {
            return unit;
        }
    }
    return nullptr;
}

// With WINEVENT_OUTOFCONTEXT this runs on the probe's thread while pump_until dispatches messages.
// Only the version label's client object counts, and its name is read when the event is handled,
// so what is recorded is the name at that moment.
void CALLBACK on_name_change(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD,
                             DWORD) {
    if (window != version_label || object != OBJID_CLIENT) {
        return;
    }
    IAccessible* accessible = nullptr;
    VARIANT which;
    VariantInit(&which);
    if (SUCCEEDED(AccessibleObjectFromEvent(window, object, child, &accessible, &which)) &&
        accessible != nullptr) {
        heard.push_back(name_of(accessible, which));
        accessible->Release();
    }
    VariantClear(&which);
}

// Quotes and joins heard names for a failure detail: {a, b} becomes "a", "b".
std::wstring joined(const std::vector<std::wstring>& texts) {
    std::wstring all;
    for (const std::wstring& text : texts) {
        all += (all.empty() ? L"\"" : L", \"") + text + L"\"";
    }
    return all;
}

// The update host: a listening socket on the loopback, port chosen by the system.
SOCKET listen_on_loopback(int& port) {
    // Port 0 lets the system choose; on any failure the result is INVALID_SOCKET and port is left
    // unchanged.
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (listener == INVALID_SOCKET ||
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 4) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return INVALID_SOCKET;
    }
    // Non-blocking, so accept inside pump_until returns at once when nobody has connected and the
    // message loop keeps running.
    u_long non_blocking = 1;
    ioctlsocket(listener, FIONBIO, &non_blocking);
    port = ntohs(address.sin_port);
    return listener;
}

// Starts the program with its update host set, inside a job that ends it when the probe ends.
bool start_program(const wchar_t* exe, int port, PROCESS_INFORMATION& started) {
    // Set in the probe's own environment; CreateProcessW with no environment block passes it on to
    // the program.
    const std::wstring host = L"127.0.0.1:" + std::to_wstring(port);
    SetEnvironmentVariableW(L"QUAVIK_UPDATE_HOST", host.c_str());
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // With kill-on-close, the program ends once the last handle to the job closes, at the latest
    // when the probe exits.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job != nullptr) {
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    std::wstring command = L"\"" + std::wstring(exe) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Started suspended so that it is in the job before it runs any code; a failed start returns
    // false, which wmain reports with code 2.
    if (!CreateProcessW(exe, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &started)) {
        return false;
    }
    if (job != nullptr) {
        AssignProcessToJobObject(job, started.hProcess);  // the handle stays open until exit
    }
    ResumeThread(started.hThread);
    return true;
}

int probe() {
    // Each pass clears and enumerates again, since the window may appear before all its units; it
    // waits up to two minutes for at least as many direct children as the table has rows.
    const bool found = pump_until(120000, [] {
        main_window = nullptr;
        units.clear();
        EnumWindows(find_main_window, 0);
        if (main_window != nullptr) {
            EnumChildWindows(main_window, collect_unit, 0);
        }
        return units.size() >= std::size(kExpected);
    });
    if (!found) {
        print(L"FAIL the window and its units did not appear");
        return 2;
    }

    // A missing unit or accessible object counts as one failure and skips the role and name checks
    // for that row.
    for (const ExpectedUnit& expected : kExpected) {
        HWND unit = unit_by_id(expected.id);
        IAccessible* object = nullptr;
        if (unit == nullptr || FAILED(AccessibleObjectFromWindow(
                                   unit, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                   reinterpret_cast<void**>(&object)))) {
            check(std::wstring(expected.unit) + L": an accessible object", false);
            continue;
        }
        const LONG role = role_of(object);
        const std::wstring name = name_of(object, self());
        object->Release();
        check(std::wstring(expected.unit) + L": " + role_text(expected.role), role == expected.role,
              L"got " + role_text(role));
        check(std::wstring(expected.unit) + L": named \"" + expected.name + L"\"",
              name == expected.name, L"got \"" + name + L"\"");
    }
    return 0;
}

// With then null: true once first has been heard. Otherwise true only if then comes after an
// earlier first; for the heard list [version, checking, version] with (checking, version), the
// third entry matches.
bool heard_after(const wchar_t* first, const wchar_t* then) {
    bool seen_first = false;
    for (const std::wstring& text : heard) {
        if (seen_first && then != nullptr && text == then) {
            return true;
        }
        seen_first = seen_first || text == first;
    }
    return then == nullptr && seen_first;
}

void listen_to_the_version_label(SOCKET listener) {
    // The hook is set before the click so no name change from the check is missed; the click is
    // posted, not sent, so the probe keeps pumping while the program handles it.
    version_label = unit_by_id(kVersionLabelId);
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr,
                                         on_name_change, program_process, 0, WINEVENT_OUTOFCONTEXT);
    check(L"a name-change hook on the program", hook != nullptr);
    PostMessageW(unit_by_id(kUpdateButtonId), BM_CLICK, 0, 0);
    // The check waits on the probe's socket: the label says so meanwhile.
    SOCKET peer = INVALID_SOCKET;
    // accept is retried each pass until the program connects; both the connection and the heard
    // announcement are needed before hanging up.
    const bool checking = pump_until(60000, [&] {
        if (peer == INVALID_SOCKET) {
            peer = accept(listener, nullptr, nullptr);
        }
        return peer != INVALID_SOCKET && heard_after(kCheckingText, nullptr);
    });
    check(std::wstring(L"the version label announces \"") + kCheckingText + L"\"", checking,
          L"heard " + joined(heard) +
              (peer == INVALID_SOCKET ? L"; no connection to the update host" : L""));
    if (peer != INVALID_SOCKET) {
        closesocket(peer);  // no answer: the check fails
    }
    // A version name heard before the checking text does not count, since heard_after needs the
    // checking text first.
    const bool back = pump_until(60000, [] { return heard_after(kCheckingText, kVersionText); });
    check(std::wstring(L"then announces \"") + kVersionText + L"\" again", back,
          L"heard " + joined(heard));
    if (hook != nullptr) {
        UnhookWinEvent(hook);
    }
}

}  // namespace

// Exit code 2 also covers a wrong argument count and a failed start; COM is initialized for the
// MSAA calls and Winsock for the update host.
int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        print(L"usage: msaa_probe QUAVIK_EXE");
        return 2;
    }
    WSADATA winsock;
    WSAStartup(MAKEWORD(2, 2), &winsock);
    CoInitialize(nullptr);
    int port = 0;
    SOCKET listener = listen_on_loopback(port);
    PROCESS_INFORMATION program{};
    if (listener == INVALID_SOCKET || !start_program(argv[1], port, program)) {
        print(L"FAIL the program could not be started");
        return 2;
    }
    program_process = program.dwProcessId;
    // The name-change checks run only when the window and its units were found; otherwise status
    // stays 2.
    int status = probe();
    if (status == 0) {
        listen_to_the_version_label(listener);
        print(L"msaa: " + std::to_wstring(failures) + L" failed");
        status = failures == 0 ? 0 : 1;
    }
    // Ends the program directly, then waits up to 30 s for it to exit before closing the handles.
    TerminateProcess(program.hProcess, 0);
    WaitForSingleObject(program.hProcess, 30000);
    CloseHandle(program.hThread);
    CloseHandle(program.hProcess);
    closesocket(listener);
    CoUninitialize();
    WSACleanup();
    return status;
}
