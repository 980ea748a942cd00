#pragma once

#include "platform/app_services.h"
#include "platform/gated_tcp_socket.h"
#include "platform/handler_gate.h"
#include "platform/http_fetch.h"
#include "platform/logon_registry.h"
#include "platform/message_box.h"
#include "platform/settings_dialog.h"
#include "platform/shell.h"
#include "platform/sound_streams.h"
#include "platform/tcp_socket.h"
#include "platform/text_measurer.h"
#include "platform/window.h"
#include "tests/support/virtual_clock.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ticker::test {

/// Thrown by `FakeAppServices::endProcess`, so a test sees the process end.
struct ProcessEnded {};

class FakeAppServices : public AppServices {
  public:
    bool otherCopyRunning = false;
    std::string folder;
    std::string name = "vornic-ticker";
    /// The executable's full path; the folder and `name` when empty.
    std::string path;
    std::optional<PixelRect> area = PixelRect{0, 0, 1280, 1024};
    /// The primary screen's pixels to the logical pixel (`ScreenRect::scale`).
    double scale = 1.0;
    double screenWidth = 1280 * 15;
    double screenHeight = 1024 * 15;
    std::vector<ScreenRect> screenRects{ScreenRect{PixelRect{0, 0, 1280, 1024}, 1.0}};
    std::map<std::string, std::vector<std::uint8_t>> resources;
    std::string currentDirectory;
    int processEventsCalls = 0;
    int endProcessCalls = 0;
    /// Runs inside `endProcess`, before it throws.
    std::function<void()> onEndProcess;

    bool previousInstance() override { return otherCopyRunning; }
    std::string programFolder() override { return folder; }
    std::string exeName() override { return name; }
    std::string exePath() override { return path.empty() ? folder + "/" + name : path; }
    bool setCurrentDirectory(const std::string& f) override {
        currentDirectory = f;
        return true;
    }
    std::vector<std::uint8_t> loadResource(const std::string& resName,
                                           const std::string& type) override {
        const auto it = resources.find(type + "/" + resName);
        return it == resources.end() ? std::vector<std::uint8_t>{} : it->second;
    }
    std::optional<ScreenRect> workArea() override {
        return area ? std::optional<ScreenRect>(ScreenRect{*area, scale}) : std::nullopt;
    }
    double screenWidthTwips() override { return screenWidth; }
    double screenHeightTwips() override { return screenHeight; }
    std::vector<ScreenRect> screens() override { return screenRects; }
    void processEvents() override { ++processEventsCalls; }
    [[noreturn]] void endProcess() override {
        ++endProcessCalls;
        if (onEndProcess) {
            onEndProcess();
        }
        throw ProcessEnded{};
    }
};

/// A feed server on virtual terms: each fetch takes the next scripted answer, or
/// the standing one when none is queued. With a clock, each fetch waits `takes`
/// milliseconds of virtual time for its answer, the program's handlers held back at the
/// gate meanwhile, as every platform's download waits.
class FakeHttpFetch : public HttpFetch {
  public:
    std::deque<FetchResult> queued;
    FetchResult standing{false, "", "no answer scripted"};
    std::vector<std::string> urls;
    /// Runs inside each fetch, before it answers (a test can look at the state then).
    std::function<void()> duringFetch;
    VirtualClock* clock = nullptr;
    std::int64_t takes = 0;

    void serve(std::string body) { standing = FetchResult{true, std::move(body), ""}; }
    void fail(std::string why = "connection refused") {
        standing = FetchResult{false, "", std::move(why)};
    }

    FetchResult fetch(const std::string& url) override {
        urls.push_back(url);
        if (clock != nullptr && takes > 0) {
            const HandlerGate::Hold hold;
            clock->advance(takes);
        }
        if (duringFetch) {
            duringFetch();
        }
        if (!queued.empty()) {
            FetchResult r = queued.front();
            queued.pop_front();
            return r;
        }
        return standing;
    }
};

/// A Daytime server on virtual time: every connect is answered `latency`
/// milliseconds later with `reply()`, unless the socket was closed meanwhile or
/// the server is silent. The socket is the platforms' gated one: an answer that
/// arrives while the gate is closed is announced once after it opens.
class FakeTcpSocket : public GatedTcpSocket {
  public:
    explicit FakeTcpSocket(VirtualClock& clock) : GatedTcpSocket(clock.runSoon()), clock_(clock) {}

    std::function<std::optional<std::string>()> reply = [] { return std::nullopt; };
    std::int64_t latency = 20;
    std::vector<std::string> log; ///< "close", "host:H", "port:P", "connect"
    int connects = 0;
    int closes = 0;
    std::string host;
    std::int32_t port = 0;

    void close() override {
        log.push_back("close");
        ++closes;
        ++generation_;
        arrived_.clear();
        forgetReceived();
    }
    void setRemoteHost(const std::string& h) override {
        log.push_back("host:" + h);
        host = h;
        GatedTcpSocket::setRemoteHost(h);
    }
    void setRemotePort(std::int32_t p) override {
        log.push_back("port:" + std::to_string(p));
        port = p;
        GatedTcpSocket::setRemotePort(p);
    }
    void connect() override {
        log.push_back("connect");
        ++connects;
        ++generation_;
        arrived_.clear();
        forgetReceived();
        const auto answer = reply();
        if (!answer) {
            return;
        }
        const std::uint64_t generation = generation_;
        clock_.post(latency, [this, generation, text = *answer] {
            if (generation == generation_) {
                deliver(text);
            }
        });
    }
    void onDataArrival(std::function<void(std::int32_t)> handler) override {
        GatedTcpSocket::onDataArrival([this, handler = std::move(handler)](std::int32_t bytes) {
            clock_.runHandler([&] { handler(bytes); });
        });
    }
    /// Data arrives now.
    void deliver(const std::string& data) {
        arrived_ += data;
        dataArrived();
    }
    /// Bytes the system holds for the connection that the socket has not taken in yet.
    std::size_t bytesArriving() const { return arrived_.size(); }

  private:
    void takeArrivedData() override {
        keepReceived(arrived_.data(), arrived_.size());
        arrived_.clear();
    }

    VirtualClock& clock_;
    std::string arrived_;
    std::uint64_t generation_ = 0;
};

/// The sound library with the rules every platform's has (`SoundStreams`) over an output
/// that plays nothing: a clip ends as soon as it starts. The calls are recorded; `failInit`
/// makes the output fail to open, `failStreams` makes it refuse every clip, and `failPlay`
/// makes it fail to play one (a device gone), each with `failureCode`.
class FakeSoundLibrary : public SoundStreams {
  public:
    FakeSoundLibrary() : SoundStreams(std::make_unique<Output>(*this)) {}

    bool failInit = false;
    bool failStreams = false;
    bool failPlay = false;
    std::int32_t failureCode = sound_error::Driver;
    std::vector<std::string> calls;
    /// The streams that started playing and those released, in order.
    std::vector<std::uint32_t> played;
    std::vector<std::uint32_t> freed;
    std::vector<std::string> streamPaths;

    std::int32_t BASS_Init(std::int32_t device, std::uint32_t freq, std::uint32_t flags,
                           WindowBase* window, const void* clsid) override {
        calls.push_back("Init " + std::to_string(device) + " " + std::to_string(freq));
        return SoundStreams::BASS_Init(device, freq, flags, window, clsid);
    }
    std::uint32_t BASS_StreamCreateFile(bool fromMemory, const std::string& path,
                                        std::uint64_t offset, std::uint64_t length,
                                        std::uint32_t flags) override {
        calls.push_back("StreamCreateFile");
        streamPaths.push_back(path);
        return SoundStreams::BASS_StreamCreateFile(fromMemory, path, offset, length, flags);
    }
    std::int32_t BASS_ChannelPlay(std::uint32_t handle, bool restart) override {
        calls.push_back("ChannelPlay");
        const std::int32_t result = SoundStreams::BASS_ChannelPlay(handle, restart);
        if (result != 0) {
            played.push_back(handle);
        }
        return result;
    }
    std::int32_t BASS_StreamFree(std::uint32_t handle) override {
        calls.push_back("StreamFree");
        const std::int32_t result = SoundStreams::BASS_StreamFree(handle);
        if (result != 0) {
            freed.push_back(handle);
        }
        return result;
    }
    std::int32_t BASS_Free() override {
        calls.push_back("Free");
        return SoundStreams::BASS_Free();
    }
    std::int32_t BASS_ErrorGetCode() override {
        calls.push_back("ErrorGetCode");
        return SoundStreams::BASS_ErrorGetCode();
    }

  private:
    /// Plays the PCM every platform plays, silently and at once.
    class Output : public SoundOutput {
      public:
        explicit Output(FakeSoundLibrary& library) : library_(library) {}
        std::int32_t open(std::uint32_t) override {
            return library_.failInit ? library_.failureCode : sound_error::Ok;
        }
        std::int32_t prepare(const WaveSound& sound, std::unique_ptr<Clip>& clip) override {
            if (library_.failStreams) {
                return library_.failureCode;
            }
            if (!sound.format.pcm()) {
                return sound_error::FileFormat;
            }
            clip = std::make_unique<Clip>();
            return sound_error::Ok;
        }
        bool sounding(const Clip&) override { return false; }
        std::int32_t play(const Clip&) override {
            return library_.failPlay ? library_.failureCode : sound_error::Ok;
        }
        void stop(const Clip&) override {}
        void close() override {}

      private:
        FakeSoundLibrary& library_;
    };
};

struct ShownMessage {
    std::string text;
    std::string title;
    std::int32_t style = 0;
    WindowBase* parent = nullptr;
};

/// Message boxes, recorded. While one is open the program's handlers wait at the gate, as
/// on every platform.
class FakeMessageBox : public MessageBox {
  public:
    std::vector<ShownMessage> shown;
    /// Runs while the box is open, before the user closes it.
    std::function<void(const ShownMessage&)> whileOpen;

    void show(const std::string& text, const std::string& title, std::int32_t style,
              WindowBase* parent) override {
        shown.push_back({text, title, style, parent});
        const HandlerGate::Hold hold;
        if (whileOpen) {
            whileOpen(shown.back());
        }
    }
};

/// Fixed-pitch text: every character is 0.6 of the point size wide (0.45 in a
/// narrow face, one tenth more in bold); a line is twice the point size high.
class FakeTextMeasurer : public TextMeasurer {
  public:
    TextExtent measure(const std::string& text, const FontSpec& font) override {
        const bool narrow = font.name.find("Narrow") != std::string::npos;
        const double perChar = font.points * (narrow ? 0.45 : 0.6) * (font.bold ? 1.1 : 1.0);
        return {static_cast<double>(text.size()) * perChar, font.points * 2};
    }
};

/// The log-on entries as a map; a code in `failCreate` or `failSet` makes that call fail.
class FakeLogonRegistry : public LogonRegistry {
  public:
    std::map<std::string, std::string> values;
    std::int32_t failCreate = 0;
    std::int32_t failSet = 0;
    std::vector<std::string> calls;

    std::int32_t createKey() override {
        calls.push_back("create");
        return failCreate;
    }
    std::int32_t setValue(const std::string& name, const std::string& path) override {
        calls.push_back("set " + name);
        if (failSet != 0) {
            return failSet;
        }
        values[name] = path;
        return 0;
    }
    std::int32_t deleteValue(const std::string& name) override {
        calls.push_back("delete " + name);
        return values.erase(name) ? 0 : 2;
    }
    std::int32_t closeKey() override {
        calls.push_back("close");
        return 0;
    }
};

class FakeShell : public Shell {
  public:
    std::vector<std::string> opened;
    void open(const std::string& target) override { opened.push_back(target); }
};

/// The bar window: geometry in twips, the rest recorded.
class FakeBarWindow : public BarWindow {
  public:
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    WindowState state = WindowState::Normal;
    std::string title = "Vornic Desktop Ticker";
    MousePointer pointer = MousePointer::Default;
    std::optional<bool> topMost;
    int modelChanges = 0;
    int shows = 0;
    /// What the user does during a drag: called with the window, it moves it.
    std::function<void(FakeBarWindow&)> drag;

    void setTopMost(bool on) override { topMost = on; }
    std::int32_t left() const override { return x; }
    std::int32_t top() const override { return y; }
    std::int32_t width() const override { return w; }
    std::int32_t height() const override { return h; }
    void move(std::int32_t l, std::int32_t t, std::int32_t wi, std::int32_t he) override {
        x = l;
        y = t;
        w = wi;
        h = he;
    }
    WindowState windowState() const override { return state; }
    void setWindowState(WindowState s) override { state = s; }
    std::string caption() const override { return title; }
    void setCaption(const std::string& c) override { title = c; }
    void setMousePointer(MousePointer p) override { pointer = p; }
    void modelChanged() override { ++modelChanges; }
    void show() override { ++shows; }
    void runMoveLoop() override {
        if (drag) {
            drag(*this);
        }
    }
};

/// The settings dialog on screen, recorded.
class FakeSettingsDialogView : public SettingsDialogView {
  public:
    explicit FakeSettingsDialogView(int& liveCount) : live_(liveCount) { ++live_; }
    ~FakeSettingsDialogView() override { --live_; }
    std::optional<bool> topMost;
    int shows = 0, raises = 0, icons = 0, changes = 0, closes = 0;
    void setTopMost(bool on) override { topMost = on; }
    void show() override { ++shows; }
    void bringToFront() override { ++raises; }
    void copyIconFromBar() override { ++icons; }
    void modelChanged() override { ++changes; }
    void close() override { ++closes; }

  private:
    int& live_;
};

class FakeSettingsDialogFactory : public SettingsDialogFactory {
  public:
    int created = 0;
    int live = 0;
    FakeSettingsDialogView* last = nullptr;
    const SettingsDialogModel* model = nullptr;
    SettingsDialogEvents* events = nullptr;

    std::unique_ptr<SettingsDialogView> createSettingsDialog(const SettingsDialogModel& m,
                                                             SettingsDialogEvents& e) override {
        ++created;
        model = &m;
        events = &e;
        auto view = std::make_unique<FakeSettingsDialogView>(live);
        last = view.get();
        return view;
    }
};

} // namespace ticker::test
