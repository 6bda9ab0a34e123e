#pragma once
// The window as the action sequences see it, so that they run and are tested without Qt.

#include <string>

#include "Messages.h"
#include "ProgressBar.h"

namespace torrin {

// What the action sequences need of the window Torrin.
class TorrinView : public Messages {
public:
    // Appends to the status log and scrolls it to its end.
    virtual void AppendStatus(const std::string& piece) = 0;
    // The four main buttons.
    virtual void DisableButtons() = 0;
    virtual void EnableButtons() = 0;
    // Texts of the configuration frame's PC baud-rate and crystal frequency boxes.
    virtual std::string PCBaudrateText() const = 0;
    virtual std::string FrequencyText() const = 0;
    // The file-open dialog with the given filter; an empty text when it was cancelled.
    virtual std::string ChooseFile(const std::string& filter) = 0;
    // Asks the user to confirm serial-safe mode while the window keeps handling events. A
    // refusal unticks the configuration frame's "Serial safe mode" box.
    virtual bool ConfirmSerialSafeMode() = 0;
    // Settings to the configuration frame's controls, and back.
    virtual void UpdateConfigurationWindow() = 0;
    virtual bool UpdateConfigurationData() = 0;
    virtual ProgressBar& Progress() = 0;
};

}  // namespace torrin
