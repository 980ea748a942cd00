#pragma once

// What the views report to the program, recorded as lines of text, for the view tests of every
// platform.

#include "platform/settings_dialog.h"
#include "platform/window.h"
#include "settings/frm_settings.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace ticker::test {

/// Records the bar's presses and releases as "down X Y BUTTON SHIFT" and "up ..."; runs
/// `onMouseDown` after recording a press. The bar's other events are not looked at here.
class RecordingPresses : public BarEvents {
  public:
    std::vector<std::string> calls;
    std::function<void()> onMouseDown;

    void mouseDown(double x, double y, std::int16_t button, std::int16_t shift) override {
        record("down", x, y, button, shift);
        if (onMouseDown) {
            onMouseDown();
        }
    }
    void mouseUp(double x, double y, std::int16_t button, std::int16_t shift) override {
        record("up", x, y, button, shift);
    }
    void mouseMove(double, double, std::int16_t, std::int16_t) override {}
    void keyUp(std::int16_t, std::int16_t) override {}
    void systemClose() override {}

  protected:
    void record(const char* what, double x, double y, std::int16_t button, std::int16_t shift) {
        std::ostringstream line;
        line << what << " " << x << " " << y << " " << button << " " << shift;
        calls.push_back(line.str());
    }
};

/// Records what the settings dialog's view reports; the key filter and the paste check are the
/// program's.
class RecordingDialogEvents : public SettingsDialogEvents {
  public:
    std::vector<std::string> calls;

    void checkClicked(std::size_t control) override { record("check", control); }
    void keyPress(std::size_t control, std::int16_t& character) override {
        record("key", control, std::to_string(character));
        FrmSettings::filterKey(character);
    }
    bool acceptPaste(std::size_t control, const std::string& text) override {
        record("paste", control, text);
        return FrmSettings::isTimePaste(text);
    }
    void textEdited(std::size_t control, const std::string& text) override {
        record("edit", control, "[" + text + "]");
    }
    void buttonClicked(std::size_t control) override { record("button", control); }
    void labelClicked(std::size_t control) override { record("label", control); }
    void closedByUser() override { calls.push_back("closed"); }

  private:
    void record(const char* what, std::size_t control, const std::string& more = {}) {
        calls.push_back(std::string(what) + " " + std::to_string(control) +
                        (more.empty() ? "" : " " + more));
    }
};

} // namespace ticker::test
