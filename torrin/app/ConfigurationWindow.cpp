/*
 * Builds the configuration frame from three group boxes (serial port setup, flash memory, run)
 * plus OK and Cancel, and moves settings between its controls and the shared GlobalVariables g_.
 * UpdateConfigurationWindow copies g_ into the controls, and UpdateConfigurationData copies them
 * back, returning false when an "Other crystal" frequency yields no PC baud rate. Each control
 * event reaches a procedure named after its control. The Select... helpers check an option and
 * then run its procedure, so changes made from code have the same side effects as clicks. The two
 * text boxes reach their procedures through eventFilter, and the frames must exist before Connect
 * runs because Connect uses their pointers.
 */
#include "ConfigurationWindow.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "CrystalRates.h"
#include "NumberText.h"

namespace torrin {

namespace {

constexpr std::int32_t kBootloadAddress = 0xE000;

// Creates N options named "<name>_<i>", for example XtalButton_0 to XtalButton_2. Auto-exclusive
// options that share a parent uncheck one another, so each group box holds one choice. Until one
// is checked, none is.
template <std::size_t N>
void MakeOptions(std::array<QRadioButton*, N>& options, const char* name,
                 const std::array<const char*, N>& captions, QWidget* parent) {
    for (std::size_t i = 0; i < N; ++i) {
        options[i] = new QRadioButton(captions[i], parent);
        options[i]->setObjectName(QString("%1_%2").arg(name).arg(i));
        options[i]->setAutoExclusive(true);
    }
}

QLineEdit* MakeTextbox(const char* name, const char* text, QWidget* parent) {
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(name);
    return box;
}

QCheckBox* MakeCheck(const char* name, const char* caption, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QGroupBox* MakeFrame(const char* name, const char* caption, QWidget* parent) {
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(name);
    return frame;
}

// Returns the index of the checked option, or -1 when none is checked. That is the case for
// XtalButton until a crystal is chosen, because no option is checked at construction.
template <std::size_t N>
int Selected(const std::array<QRadioButton*, N>& options) {
    for (std::size_t i = 0; i < N; ++i) {
        if (options[i]->isChecked()) return static_cast<int>(i);
    }
    return -1;
}

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// Focus that leaves a box within the window runs its procedure, changed or not; focus taken by
// another window (a message box included) does not.
bool LeavesWithinTheWindow(QEvent* event) {
    // The cast below relies on the type test on this line; any other event is rejected first.
    if (event->type() != QEvent::FocusOut) return false;
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

}  // namespace

ConfigurationWindow::ConfigurationWindow(GlobalVariables& g, Dialogs& dialogs, QWidget* parent)
    : QGroupBox(parent), g_(g), dialogs_(dialogs) {
    setObjectName("ConfigurationWindow");
    // The serial port frame spans rows 0 and 1 of column 0, the flash and run frames stack in
    // column 1, and the button row spans both columns in row 2, with its stretch pushing OK and
    // Cancel to the right.
    auto* layout = new QGridLayout(this);
    layout->addWidget(MakeSerialPortSetupFrame(), 0, 0, 2, 1);
    layout->addWidget(MakeFlashMemoryFrame(), 0, 1);
    layout->addWidget(MakeRunFrame(), 1, 1);
    OKButton = new QPushButton("&OK", this);
    OKButton->setObjectName("OKButton");
    CancelButton = new QPushButton("&Cancel", this);
    CancelButton->setObjectName("CancelButton");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons, 2, 0, 1, 2);
    Connect();
}

QWidget* ConfigurationWindow::MakeSerialPortSetupFrame() {
    auto* frame = MakeFrame("SerialPortSetupFrame", "Serial Port Setup", this);
    auto* crystal = MakeFrame("CrystalFrequencyFrame", "Crystal Frequency", frame);
    MakeOptions<3>(XtalButton, "XtalButton",
                   {"11.0592 MHz crystal", "Watch crystal", "Other crystal"}, crystal);
    FrequencyTextbox = MakeTextbox("FrequencyTextbox", "0", crystal);
    // The filter lets this window's eventFilter see clicks and focus loss on the box, which have
    // no signals of their own here.
    FrequencyTextbox->installEventFilter(this);
    auto* crystalLayout = new QGridLayout(crystal);
    // Each crystal option spans both columns so the frequency box and its "Mhz" label fit side by
    // side beneath them.
    for (int i = 0; i < 3; ++i) crystalLayout->addWidget(XtalButton[i], i, 0, 1, 2);
    crystalLayout->addWidget(FrequencyTextbox, 3, 0);
    crystalLayout->addWidget(new QLabel("Mhz", crystal), 3, 1);

    auto* port = MakeFrame("PortFrame", "Port", frame);
    MakeOptions<4>(ComButton, "ComButton", {"Com1", "Com2", "Com3", "Com4"}, port);
    // Com1 is the default port until UpdateConfigurationWindow shows the stored one.
    ComButton[0]->setChecked(true);
    auto* portLayout = new QVBoxLayout(port);
    for (auto* option : ComButton) portLayout->addWidget(option);

    PCBaudrateTextbox = MakeTextbox("PCBaudrateTextbox", "9600", frame);
    KernelBaudrateTextbox = MakeTextbox("KernelBaudrateTextbox", "9600", frame);
    PCBaudrateTextbox->setMinimumWidth(80);
    KernelBaudrateTextbox->setMinimumWidth(80);
    auto* layout = new QGridLayout(frame);
    layout->addWidget(crystal, 0, 0, 1, 3);
    layout->addWidget(port, 1, 0, 1, 3);
    layout->addWidget(new QLabel("PC Baud Rate", frame), 2, 0);
    layout->addWidget(PCBaudrateTextbox, 2, 1);
    layout->addWidget(new QLabel("bps", frame), 2, 2);
    layout->addWidget(new QLabel("Vantor Baud Rate", frame), 3, 0);
    layout->addWidget(KernelBaudrateTextbox, 3, 1);
    layout->addWidget(new QLabel("bps", frame), 3, 2);
    return frame;
}

QWidget* ConfigurationWindow::MakeFlashMemoryFrame() {
    auto* frame = MakeFrame("FlashMemoryFrame", "Code and Data Flash/EE Memory", this);
    auto* security = MakeFrame("SecurityModeFrame", "Security Mode", frame);
    LockModeButton = MakeCheck("LockModeButton", "Lock mode", security);
    SecureModeButton = MakeCheck("SecureModeButton", "Secure mode", security);
    SerialSafeModeButton = MakeCheck("SerialSafeModeButton", "Serial safe mode", security);
    auto* securityLayout = new QVBoxLayout(security);
    for (auto* box : SecurityBoxes()) securityLayout->addWidget(box);

    auto* download = MakeFrame("DownloadModeFrame", "Download Mode", frame);
    MakeOptions<3>(DownloadCodeButton, "DownloadCodeButton",
                   {"Download CODE and DATA", "Download CODE ONLY", "Download DATA ONLY"},
                   download);
    DownloadCodeButton[1]->setChecked(true);
    auto* downloadLayout = new QVBoxLayout(download);
    for (auto* option : DownloadCodeButton) downloadLayout->addWidget(option);

    auto* erase = MakeFrame("EraseModeFrame", "Erase Mode", frame);
    MakeOptions<2>(EraseCodeButton, "EraseCodeButton",
                   {"Erase the CODE ONLY", "Erase the CODE and DATA"}, erase);
    EraseCodeButton[1]->setChecked(true);
    auto* eraseLayout = new QVBoxLayout(erase);
    for (auto* option : EraseCodeButton) eraseLayout->addWidget(option);

    auto* layout = new QGridLayout(frame);
    layout->addWidget(security, 0, 0);
    layout->addWidget(download, 0, 1);
    layout->addWidget(erase, 1, 0, 1, 2);
    return frame;
}

QWidget* ConfigurationWindow::MakeRunFrame() {
    auto* frame = MakeFrame("RunFrame", "Run", this);
    MakeOptions<2>(RunAddressButton, "RunAddressButton",
                   {"Run from start:      0 Hex", "Run from address:"}, frame);
    RunAddressButton[0]->setChecked(true);
    RunAddressTextbox = MakeTextbox("RunAddressTextbox", "", frame);
    // The box starts disabled because the "Run from start" option is checked, the same state
    // RunAddressButton_Click would give.
    RunAddressTextbox->setEnabled(false);
    RunAddressTextbox->installEventFilter(this);
    BootloadOptionButton =
        MakeCheck("BootloadOptionButton", "Bootload Option (Always run from E000h)", frame);
    RunAfterDownloadButton =
        MakeCheck("RunAfterDownloadButton", "Run Automatically after download", frame);
    VerifyAfterDownloadButton =
        MakeCheck("VerifyAfterDownloadButton", "Verify Code Downloaded OK", frame);
    auto* layout = new QGridLayout(frame);
    layout->addWidget(RunAddressButton[0], 0, 0, 1, 3);
    layout->addWidget(RunAddressButton[1], 1, 0);
    layout->addWidget(RunAddressTextbox, 1, 1);
    layout->addWidget(new QLabel("Hex", frame), 1, 2);
    layout->addWidget(BootloadOptionButton, 2, 0, 1, 3);
    layout->addWidget(RunAfterDownloadButton, 3, 0, 1, 3);
    layout->addWidget(VerifyAfterDownloadButton, 4, 0, 1, 3);
    return frame;
}

// A user's click on an option runs its procedure; options set from code run it through
// Select...; check boxes run theirs on every change, from code or user.
void ConfigurationWindow::Connect() {
    for (int i = 0; i < 3; ++i) {
        // Options are connected through clicked, which fires only on user clicks, and not through
        // toggled. Setting them from code therefore runs no procedure unless it goes through a
        // Select... helper.
        connect(XtalButton[i], &QRadioButton::clicked, this, [this, i] { XtalButton_Click(i); });
    }
    for (int i = 0; i < 2; ++i) {
        connect(EraseCodeButton[i], &QRadioButton::clicked, this,
                [this, i] { EraseCodeButton_Click(i); });
        connect(RunAddressButton[i], &QRadioButton::clicked, this,
                [this, i] { RunAddressButton_Click(i); });
    }
    // The bootload box uses toggled, so setChecked from UpdateConfigurationWindow also runs its
    // procedure, but only when the state actually changes.
    connect(BootloadOptionButton, &QCheckBox::toggled, this,
            &ConfigurationWindow::BootloadOptionButton_Click);
    connect(OKButton, &QPushButton::clicked, this, &ConfigurationWindow::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &ConfigurationWindow::CancelButton_Click);
}

bool ConfigurationWindow::eventFilter(QObject* watched, QEvent* event) {
    // A press on the frequency box selects "Other crystal" before the box takes focus. The event
    // is still passed on, so the press also places the cursor as usual.
    if (watched == FrequencyTextbox && event->type() == QEvent::MouseButtonPress) {
        FrequencyTextbox_Click();
    }
    if (watched == FrequencyTextbox && LeavesWithinTheWindow(event)) FrequencyTextbox_LostFocus();
    if (watched == RunAddressTextbox && LeavesWithinTheWindow(event)) {
        RunAddressTextbox_LostFocus();
    }
    // Returning the base result leaves every event unconsumed, so the boxes behave normally while
    // the procedures run alongside.
    return QGroupBox::eventFilter(watched, event);
}

void ConfigurationWindow::SelectXtal(int index) {
    // The index is not checked. Callers pass 0 to 2: FrequencyTextbox_Click passes 2, and
    // UpdateConfigurationWindow clamps its value first.
    XtalButton[static_cast<std::size_t>(index)]->setChecked(true);
    XtalButton_Click(index);
}

void ConfigurationWindow::SelectEraseCode(int index) {
    EraseCodeButton[static_cast<std::size_t>(index)]->setChecked(true);
    EraseCodeButton_Click(index);
}

void ConfigurationWindow::SelectRunAddress(int index) {
    RunAddressButton[static_cast<std::size_t>(index)]->setChecked(true);
    RunAddressButton_Click(index);
}

std::array<QCheckBox*, 3> ConfigurationWindow::SecurityBoxes() const {
    return {LockModeButton, SecureModeButton, SerialSafeModeButton};
}

// Choosing "Other crystal" (index 2) enables the frequency box and recomputes the rates from
// whatever it already holds. Either fixed crystal resets both rates to 9600.
void ConfigurationWindow::XtalButton_Click(int index) {
    if (index == 2) {
        FrequencyTextbox->setEnabled(true);
        FrequencyTextbox_LostFocus();
        return;
    }
    PCBaudrateTextbox->setText("9600");
    KernelBaudrateTextbox->setText("9600");
}

void ConfigurationWindow::FrequencyTextbox_Click() {
    SelectXtal(2);
}

// The box keeps a plain number; the rates follow it while it gives a usable clock.
void ConfigurationWindow::FrequencyTextbox_LostFocus() {
    // The text is rewritten in normalised form even when the value turns out to be unusable, so
    // the box always shows what was actually read.
    const double megahertz = LeadingNumber(FrequencyTextbox->text().toStdString());
    FrequencyTextbox->setText(Text(PlainNumber(megahertz)));
    // Written as a negation so that a NaN value, for which every comparison is false, is also
    // rejected. For example, 0, 1000 or NaN all leave both rates as they were.
    if (!(megahertz > 0 && megahertz < 1000)) return;
    const auto core = CoreFrequencyOf(megahertz);
    const auto pcRate = core ? PCBaudrateFor(*core) : std::nullopt;
    if (!pcRate) return;
    // Both rates are written only after PCBaudrateFor succeeds, so a frequency with no usable PC
    // rate changes neither box.
    KernelBaudrateTextbox->setText(QString::number(KernelBaudrateFor(*core)));
    PCBaudrateTextbox->setText(QString::number(*pcRate));
}

void ConfigurationWindow::EraseCodeButton_Click(int index) {
    // With "CODE and DATA" (index 1), every download option is enabled, but the security boxes are
    // enabled only when g_.SecurityBitsOption allows them.
    if (index == 1) {
        for (auto* option : DownloadCodeButton) option->setEnabled(true);
        if (g_.SecurityBitsOption) {
            for (auto* box : SecurityBoxes()) box->setEnabled(true);
        }
        return;
    }
    // Erasing the code only forces "Download CODE ONLY": the other two download options are
    // disabled, and the security boxes are cleared as well as disabled.
    DownloadCodeButton[0]->setEnabled(false);
    DownloadCodeButton[2]->setEnabled(false);
    DownloadCodeButton[1]->setEnabled(true);
    DownloadCodeButton[1]->setChecked(true);
    for (auto* box : SecurityBoxes()) {
        box->setEnabled(false);
        box->setChecked(false);
    }
}

void ConfigurationWindow::RunAddressButton_Click(int) {
    // The index is ignored. The box follows the "Run from address" option, so this gives the right
    // state whichever option triggered it.
    RunAddressTextbox->setEnabled(RunAddressButton[1]->isChecked());
}

void ConfigurationWindow::RunAddressTextbox_LostFocus() {
    const auto text = RunAddressTextbox->text().trimmed().toStdString();
    // An empty box counts as address 0. A negative g_.CodeSize is treated as a limit of 0, so only
    // address 0 passes.
    const auto address =
        text.empty() ? std::optional<std::uint32_t>(0) : HexNumber(text, 0xFFFFFFFF);
    // Anything HexNumber rejects, or any address above the code size, is reset to "0" with a
    // warning.
    if (!address || *address > static_cast<std::uint32_t>(std::max(g_.CodeSize, 0))) {
        RunAddressTextbox->setText("0");
        dialogs_.MsgBox("Invalid Address", "Warning Address");
    }
    // Runs after the range check, so with bootload set the box ends up showing E000 even after a
    // warning.
    if (BootloadOptionButton->isChecked()) RunAddressTextbox->setText("E000");
}

void ConfigurationWindow::BootloadOptionButton_Click() {
    // Checking the box shows E000, selects "Run from address" (which enables the box), and
    // disables "Run from start" so the user cannot leave the fixed address.
    if (BootloadOptionButton->isChecked()) {
        RunAddressTextbox->setText("E000");
        SelectRunAddress(1);
        RunAddressButton[0]->setEnabled(false);
        return;
    }
    // The "Run from start" option is re-enabled before SelectRunAddress(0) checks it, and that
    // call then disables the address box through RunAddressButton_Click.
    RunAddressTextbox->setText("0");
    RunAddressButton[0]->setEnabled(true);
    SelectRunAddress(0);
}

void ConfigurationWindow::OKButton_Click() {
    // When validation fails, TakeCrystal has already shown its warning and the frame stays open
    // for correction.
    if (UpdateConfigurationData()) emit Closed();
}

void ConfigurationWindow::CancelButton_Click() {
    // Restores the controls from g_, discarding any edits, before the frame is hidden.
    UpdateConfigurationWindow();
    emit Closed();
}

// Only ever sets result to false, so the caller must start it at true. When no crystal option is
// checked, g_ is left untouched.
void ConfigurationWindow::TakeCrystal(bool& result) {
    const int crystal = Selected(XtalButton);
    if (crystal < 0) return;
    g_.CrystalType = static_cast<std::int16_t>(crystal);
    // The 11.0592 MHz crystal fixes the core frequency at 11059200 Hz. The watch crystal leaves
    // g_.CoreFrequency as it was, and both fixed crystals use 9600 for the PC rate.
    if (crystal == 0) g_.CoreFrequency = 11059200;
    if (crystal != 2) {
        g_.PCBaudrate = 9600;
        return;
    }
    // The text is parsed again here without the (0, 1000) range check applied on focus loss; only
    // CoreFrequencyOf and PCBaudrateFor decide whether it is accepted.
    const auto core = CoreFrequencyOf(LeadingNumber(FrequencyTextbox->text().toStdString()));
    const auto pcRate = core ? PCBaudrateFor(*core) : std::nullopt;
    if (!pcRate) {
        dialogs_.MsgBox("Invalid Crystal Frequency", "Warning");
        result = false;
        return;
    }
    g_.CoreFrequency = *core;
    g_.PCBaudrate = *pcRate;
}

std::int32_t ConfigurationWindow::RunAddressText() const {
    // The upper bound keeps the value within std::int32_t, and text HexNumber rejects gives 0.
    const auto address = HexNumber(RunAddressTextbox->text().trimmed().toStdString(), 0x7FFFFFFF);
    return static_cast<std::int32_t>(address.value_or(0));
}

bool ConfigurationWindow::UpdateConfigurationData() {
    bool result = true;
    // The selected index is stored one-based. Com3 (index 2) gives 3, and no selection gives 0.
    g_.ComPort = static_cast<std::int16_t>(Selected(ComButton) + 1);
    // A crystal failure does not stop the rest: every other setting is still stored, and only the
    // return value reports it.
    TakeCrystal(result);
    g_.EraseCodeAndData = !EraseCodeButton[0]->isChecked();
    g_.DownloadMode = static_cast<std::int16_t>(Selected(DownloadCodeButton));
    // Without the security option, the boxes are cleared and the stored modes keep their previous
    // values.
    if (g_.SecurityBitsOption) {
        g_.LockMode = LockModeButton->isChecked();
        g_.SecureMode = SecureModeButton->isChecked();
        g_.SerialSafeMode = SerialSafeModeButton->isChecked();
    } else {
        for (auto* box : SecurityBoxes()) box->setChecked(false);
    }
    g_.RunAddress = RunAddressButton[0]->isChecked() ? 0 : RunAddressText();
    g_.RunAfterDownload = RunAfterDownloadButton->isChecked();
    VerifyAfterDownloadButton->setEnabled(g_.VerifyAfterDownloadOption);
    if (g_.VerifyAfterDownloadOption)
        g_.VerifyAfterDownload = VerifyAfterDownloadButton->isChecked();
    BootloadOptionButton->setEnabled(g_.BootloadOption);
    if (g_.BootloadOption) {
        g_.BootloadMode = BootloadOptionButton->isChecked();
        if (g_.BootloadMode) {
            RunAddressTextbox->setText("E000");
            SelectRunAddress(1);
        }
    }
    return result;
}

void ConfigurationWindow::UpdateConfigurationWindow() {
    // Stored values are clamped before they are used as indices. For example, a ComPort of 0 shows
    // Com1 and a ComPort of 7 shows Com4.
    ComButton[static_cast<std::size_t>(std::clamp<int>(g_.ComPort - 1, 0, 3))]->setChecked(true);
    SelectXtal(std::clamp<int>(g_.CrystalType, 0, 2));
    // Runs before the security boxes are set, because choosing code-only erase disables and clears
    // them. The loop below then sets their enabled state from g_.SecurityBitsOption.
    SelectEraseCode(g_.EraseCodeAndData ? 1 : 0);
    DownloadCodeButton[static_cast<std::size_t>(std::clamp<int>(g_.DownloadMode, 0, 2))]
        ->setChecked(true);
    const std::array<bool, 3> modes{g_.LockMode, g_.SecureMode, g_.SerialSafeMode};
    for (std::size_t i = 0; i < modes.size(); ++i) {
        SecurityBoxes()[i]->setEnabled(g_.SecurityBitsOption);
        if (g_.SecurityBitsOption) SecurityBoxes()[i]->setChecked(modes[i]);
    }
    if (g_.RunAddress != 0) {
        SelectRunAddress(1);
        // A nonzero address is shown in hex in the address box, with "Run from address" selected
        // so that the box is enabled.
        RunAddressTextbox->setText(Text(HexText(static_cast<std::uint32_t>(g_.RunAddress))));
    } else {
        SelectRunAddress(0);
    }
    RunAfterDownloadButton->setChecked(g_.RunAfterDownload);
    VerifyAfterDownloadButton->setEnabled(g_.VerifyAfterDownloadOption);
    if (g_.VerifyAfterDownloadOption) VerifyAfterDownloadButton->setChecked(g_.VerifyAfterDownload);
    BootloadOptionButton->setEnabled(g_.BootloadOption);
    if (!g_.BootloadOption) return;
    BootloadOptionButton->setChecked(g_.BootloadMode);
    if (g_.BootloadMode) {
        RunAddressTextbox->setText(Text(HexText(kBootloadAddress)));
        SelectRunAddress(1);
    }
}

}  // namespace torrin
