/*
 * Checks a shown window for layout faults a user would see: the window off its screen, named
 * controls with no room or pushed outside their parents, and captions, entries or text too wide
 * for the room the style gives them. LayoutFaults shows the window, lets pending layout settle,
 * optionally saves a picture, then walks the window's visible children and collects one message
 * per fault. Each caption check asks the widget's QStyle for the rectangle its text is drawn in
 * and compares it with the font metrics of that text, so results follow the style and fonts the
 * test runs with.
 */
#include "WindowLayout.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTest>
#include <optional>

namespace tessel::testing {

namespace {

// Qt names the parts of its own composite widgets "qt_...": they are not the window's controls.
bool Named(const QWidget* w) {
    return !w->objectName().isEmpty() && !w->objectName().startsWith("qt_");
}

QString Describe(const QWidget* w, const QString& caption = {}) {
    QString name = w->metaObject()->className();
    if (Named(w)) {
        // A named widget goes by its object name; an unnamed one by its class name followed by "
        // in " and its nearest named ancestor's name.
        name = w->objectName();
    } else {
        const QWidget* around = w->parentWidget();
        while (around != nullptr && !Named(around)) around = around->parentWidget();
        if (around != nullptr) name += " in " + around->objectName();
    }
    // The caption is quoted after the name so the message shows which text was cut.
    if (!caption.isEmpty()) name += " \"" + caption + "\"";
    return name;
}

QString SizeText(QSize size) {
    return QString("%1 x %2").arg(size.width()).arg(size.height());
}

QString Cut(const QWidget* w, const QString& caption, QSize needs, QSize has) {
    return Describe(w, caption) + " is cut: needs " + SizeText(needs) + ", has " + SizeText(has);
}

bool Exceeds(QSize needs, QSize has) {
    return needs.width() > has.width() || needs.height() > has.height();
}

QSize CaptionSize(const QWidget* w, const QString& caption) {
    // TextShowMnemonic measures the caption as drawn, where an ampersand marking a shortcut takes
    // no width.
    return w->fontMetrics().size(Qt::TextShowMnemonic, caption);
}

// Content scrolled inside a scroll area is meant to lie partly outside it.
bool Scrolled(const QWidget* w, const QWidget* window) {
    for (const QWidget* p = w->parentWidget(); p != nullptr && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(p) != nullptr) return true;
    }
    return false;
}

// The part of w that its parents leave on screen, in the window's coordinates.
QRect ShownRect(const QWidget* w, const QWidget* window) {
    // Starts from w's own rectangle and narrows it by each ancestor's up to the window, then by
    // the window: a 100-wide child whose parent shows only its first 60 pixels yields 60.
    QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p != nullptr && p != window; p = p->parentWidget()) {
        shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    }
    return shown & window->rect();
}

std::optional<QString> RoomFault(const QWidget* w, const QWidget* window) {
    // No room is a fault even inside a scroll area, so it is checked before that exemption.
    if (w->width() <= 0 || w->height() <= 0)
        return Describe(w) + " has no room: " + SizeText(w->size());
    if (Scrolled(w, window)) return std::nullopt;
    const QRect shown = ShownRect(w, window);
    if (shown.size() == w->size()) return std::nullopt;
    return Describe(w) + " lies outside its parent: " + SizeText(shown.size()) + " of " +
           SizeText(w->size()) + " shown";
}

std::optional<QString> LabelFault(const QLabel* label) {
    if (label->text().isEmpty() || label->textFormat() == Qt::RichText) return std::nullopt;
    // A wrapping label is checked only for the height it needs at its current width, its width
    // given as 0 so it never counts; other labels use their minimum size hint.
    const QSize needs = label->wordWrap() ? QSize(0, label->heightForWidth(label->width()))
                                          : label->minimumSizeHint();
    if (!Exceeds(needs, label->size())) return std::nullopt;
    return Cut(label, label->text(), needs, label->size());
}

// Where a button draws its caption.
QRect CaptionRect(const QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (const auto* push = qobject_cast<const QPushButton*>(button)) {
        // Some styles reserve extra margin around an auto-default button, so the option carries
        // that feature as painting would.
        if (push->autoDefault() || push->isDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
    } else if (qobject_cast<const QCheckBox*>(button) != nullptr) {
        element = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<const QRadioButton*>(button) != nullptr) {
        element = QStyle::SE_RadioButtonContents;
    } else {
        // Other buttons, such as tool buttons, are measured against their whole rectangle.
        return button->rect();
    }
    return button->style()->subElementRect(element, &option, button);
}

std::optional<QString> ButtonFault(const QAbstractButton* button) {
    if (button->text().isEmpty()) return std::nullopt;
    QSize needs = CaptionSize(button, button->text());
    // An icon adds its width plus 4 pixels of spacing: a 16-pixel icon beside a 60-pixel caption
    // needs 80.
    if (!button->icon().isNull()) needs.rwidth() += button->iconSize().width() + 4;
    const QSize has = CaptionRect(button).size();
    if (!Exceeds(needs, has)) return std::nullopt;
    return Cut(button, button->text(), needs, has);
}

std::optional<QString> GroupTitleFault(const QGroupBox* box) {
    if (box->title().isEmpty()) return std::nullopt;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    if (box->isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (box->isFlat()) option.features |= QStyleOptionFrame::Flat;
    const QRect title =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    // The title is cut when its label rectangle, as the style places it, reaches outside the box;
    // the part inside is reported as what the box has.
    if (box->rect().contains(title)) return std::nullopt;
    return Cut(box, box->title(), title.size(), (title & box->rect()).size());
}

std::optional<QString> LineEditFault(const QLineEdit* edit) {
    // Hidden echo modes show no measurable text, so only Normal is checked.
    if (edit->text().isEmpty() || edit->echoMode() != QLineEdit::Normal) return std::nullopt;
    QStyleOptionFrame option;
    option.initFrom(edit);
    // The frame width is set as the widget would draw it, since the contents rectangle lies inside
    // the frame.
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    const QMargins margins = edit->textMargins();
    // The box keeps two pixels either side of its text and one for the cursor.
    const int room =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() -
        margins.left() - margins.right() - 5;
    const int needs = edit->fontMetrics().horizontalAdvance(edit->text());
    if (needs <= room) return std::nullopt;
    return Cut(edit, edit->text(), {needs, 0}, {room, 0});
}

// The widest entry of a list box has to fit, as any of them may be the one shown.
std::optional<QString> ComboFault(const QComboBox* combo) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.subControls = QStyle::SC_All;
    const int room =
        combo->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
            .width() -
        (combo->isEditable() ? 5 : 0);
    for (int i = 0; i < combo->count(); ++i) {
        const QString text = combo->itemText(i);
        const int needs = combo->fontMetrics().horizontalAdvance(text);
        if (needs > room) return Cut(combo, text, {needs, 0}, {room, 0});
    }
    return std::nullopt;
}

std::optional<QString> ItemFault(const QListView* view) {
    const QAbstractItemModel* model = view->model();
    if (model == nullptr) return std::nullopt;
    // One pixel more than the focus frame margin is kept on each side of an item's text.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int room = view->viewport()->width() - 2 * margin;
    // Only the rows under the view's root index, in its model column, are measured.
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        const QString text =
            model->index(row, view->modelColumn(), view->rootIndex()).data().toString();
        const int needs = view->fontMetrics().horizontalAdvance(text);
        if (needs > room) return Cut(view, text, {needs, 0}, {room, 0});
    }
    return std::nullopt;
}

std::optional<QString> TabsFault(const QTabBar* tabs) {
    // A tab bar is cut when its size hint is wider than it; height is not compared.
    if (tabs->sizeHint().width() <= tabs->width()) return std::nullopt;
    return Cut(tabs, "tabs", tabs->sizeHint(), tabs->size());
}

std::optional<QString> CaptionFault(const QWidget* w) {
    // Each widget gets at most one caption check, chosen by the first type it matches.
    if (const auto* label = qobject_cast<const QLabel*>(w)) return LabelFault(label);
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) return ButtonFault(button);
    if (const auto* box = qobject_cast<const QGroupBox*>(w)) return GroupTitleFault(box);
    if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
        // The text field inside an editable list is checked with the list.
        if (qobject_cast<const QComboBox*>(w->parentWidget()) != nullptr) return std::nullopt;
        return LineEditFault(edit);
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) return ComboFault(combo);
    if (const auto* view = qobject_cast<const QListView*>(w)) return ItemFault(view);
    if (const auto* tabs = qobject_cast<const QTabBar*>(w)) return TabsFault(tabs);
    return std::nullopt;
}

QString RectText(QRect rect) {
    return QString("%1 x %2 at %3, %4")
        .arg(rect.width())
        .arg(rect.height())
        .arg(rect.x())
        .arg(rect.y());
}

// What lies beyond the screen's edge a user can neither see nor reach.
std::optional<QString> ScreenFault(const QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) return std::nullopt;
    const QRect room = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    // frameGeometry includes the title bar and borders, and availableGeometry leaves out the
    // screen's reserved areas, so the whole frame must fit the usable area.
    if (room.contains(frame)) return std::nullopt;
    return Describe(&window) + " does not fit its screen: " + RectText(frame) + " on " +
           RectText(room);
}

void KeepPicture(QWidget& window, const QString& picture) {
    // A picture is saved only when TESSEL_SCREENSHOT_DIR is set and a name is given, as that name
    // with .png in the folder; a failed save is not reported.
    const QString dir = qEnvironmentVariable("TESSEL_SCREENSHOT_DIR");
    if (dir.isEmpty() || picture.isEmpty()) return;
    window.grab().save(QDir(dir).filePath(picture + ".png"));
}

}  // namespace

std::vector<std::string> LayoutFaults(QWidget& window, const QString& picture) {
    // The window as the user meets it: on screen, with what its first showing posted done.
    if (!window.isVisible()) window.show();
    // The result is kept and reported as a fault after layout, rather than ending the call.
    const bool onScreen = QTest::qWaitForWindowExposed(&window);
    QCoreApplication::processEvents();
    // Layout requests are posted events; sending them and activating the top layout makes geometry
    // final before anything is measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (window.layout() != nullptr) window.layout()->activate();
    KeepPicture(window, picture);

    std::vector<std::string> faults;
    const auto add = [&](const std::optional<QString>& fault) {
        if (fault) faults.push_back(fault->toStdString());
    };
    if (!onScreen) add(Describe(&window) + " never came on screen");
    if (window.width() <= 0 || window.height() <= 0) add(Describe(&window) + " has no room");
    add(ScreenFault(window));
    // findChildren returns descendants at any depth, not only direct children.
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // Children that are windows of their own, such as dialogs, and those hidden within the
        // window are skipped.
        if (w->window() != &window || !w->isVisibleTo(&window)) continue;
        // Room is checked only for named widgets; caption checks run on every visible one.
        if (Named(w)) add(RoomFault(w, &window));
        add(CaptionFault(w));
    }
    return faults;
}

}  // namespace tessel::testing
