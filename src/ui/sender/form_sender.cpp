#include "ui/sender/form_sender.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWindow>

#include "config.h"
#include "logic/name_tables.h"
#include "logic/send_command.h"
#include "logic/window_defaults.h"
#include "syslog/transport/syslog_sender.h"
#include "ui/artwork/artwork.h"
#include "ui/common/designed_look.h"
#include "ui/common/eight_bit_text.h"
#include "ui/sender/auto_sender.h"
#include "ui/sender/log_table_model.h"
#include "ui/sender/log_table_view.h"
#include "ui/sender/main_menu.h"
#include "ui/widgets/animation_control.h"
#include "ui/widgets/bevel_panel.h"
#include "ui/widgets/picture_control.h"
#include "ui/widgets/picture_files.h"
#include "ui/widgets/plain_splitter.h"

namespace pulsegram {

namespace {

constexpr int kClientWidth = 592;
constexpr int kClientHeight = 585;
constexpr int kMenuBarHeight = 26;
constexpr int kBannerHeight = 65;
constexpr int kMessagePanelHeight = 242;
constexpr int kSchedulerWidth = 195;
constexpr int kStatusBarHeight = 25;
constexpr int kStatusPanel0Width = 430;
constexpr int kClipWidth = 60;

constexpr int kLabelX = 12;
constexpr int kFieldX = 64;
constexpr int kWideFieldWidth = 275;
constexpr int kNarrowFieldWidth = 75;
constexpr int kFieldHeight = 21;
constexpr int kRowPitch = 26;
// The first row stands as far below the group's frame as the rows stand apart, as the interval
// field does in the auto-sender group.
constexpr int kFirstRowY = 24;
constexpr int kMemoHeight = 69;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

// The designed tab order, by control name; a disabled control is skipped when tabbing.
constexpr const char* kTabOrder[] = {
    "TntEditIP",      "TntEditPort",     "ComboBoxFac",    "ComboBoxSev",   "MemoMsg",         "TntButtonSend",
    "TntButtonClear", "TntEditInterval", "TntButtonStart", "TntButtonStop", "TntListViewSend",
};

template <typename Widget>
Widget* WithObjectName(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QString Text(std::string_view text) { return FromEightBit(text); }

// Line breaks of the memo as the platform types them (LF), and every other character,
// no-break spaces included, exactly as the memo holds it.
QString MemoText(const QPlainTextEdit* memo) {
    QString text = memo->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

}  // namespace

TFormSender::TFormSender(QWidget* parent) : QMainWindow(parent), idSysLog_(std::make_unique<TIdSysLog>()) {
    setObjectName(QStringLiteral("FormSender"));
    setWindowTitle(QStringLiteral("Velmora Pulsegram v") + QString::fromLatin1(config::kShortVersion));
    setFont(DesignedFont());

    idSysLog_->SetBroadcastEnabled(true);
    idSysLog_->SetHost(std::string(kDesignedDestination));
    idSysLog_->SetActive(true);

    auto* menu = new MainMenu(this, images_);
    menu->ActionMainMenuBar()->setFixedHeight(kMenuBarHeight);
    setMenuBar(menu->ActionMainMenuBar());

    auto* central = new QWidget(this);
    auto* regions = new QVBoxLayout(central);
    regions->setContentsMargins(0, 0, 0, 0);
    regions->setSpacing(0);
    regions->addWidget(MakeBanner());

    auto* panel1 = WithObjectName(new QWidget(central), "TntPanel1");
    panel1->setFixedHeight(kMessagePanelHeight);
    auto* panel1Layout = new QHBoxLayout(panel1);
    panel1Layout->setContentsMargins(0, 0, 0, 0);
    panel1Layout->setSpacing(0);
    QWidget* messageGroup = MakeMessageGroup(panel1);
    auto* autoSender =
        new AutoSender([this] { SendCurrentMessage(); }, [this](const QString& text) { SetStatusText(text); }, panel1);
    autoSender->setFixedWidth(kSchedulerWidth);
    auto* splitter1 =
        WithObjectName(new PlainSplitter(Qt::Vertical, autoSender, messageGroup, false, panel1), "Splitter1");
    panel1Layout->addWidget(messageGroup, 1);
    panel1Layout->addWidget(splitter1);
    panel1Layout->addWidget(autoSender);
    regions->addWidget(panel1);

    auto* groupMessages = WithObjectName(new QGroupBox(tr("Messages"), central), "TntGroupBox2");
    logTable_ = WithObjectName(new LogTableView(images_.Pixmaps(), groupMessages), "TntListViewSend");
    auto* messagesLayout = new QVBoxLayout(groupMessages);
    // The style's contents area starts at the frame's top line and ends short of its other lines;
    // these margins leave the table 5 pixels inside the frame on every side, the gap between the
    // rows of the message group.
    messagesLayout->setContentsMargins(4, 6, 3, 3);
    messagesLayout->addWidget(logTable_);

    regions->addWidget(
        WithObjectName(new PlainSplitter(Qt::Horizontal, panel1, groupMessages, true, central), "Splitter2"));
    regions->addWidget(groupMessages, 1);
    setCentralWidget(central);

    setStatusBar(MakeStatusBar());
    SetTabOrder();
    editIP_->setFocus();

    setFixedSize(kClientWidth, kClientHeight);

    connect(qApp, &QGuiApplication::focusWindowChanged, this, &TFormSender::TrackFocusWindow);
}

TFormSender::~TFormSender() = default;

QWidget* TFormSender::MakeBanner() {
    auto* banner = new QWidget(this);
    WithObjectName(banner, "TntPanel");
    banner->setFixedHeight(kBannerHeight);
    auto* bannerLayout = new QHBoxLayout(banner);
    bannerLayout->setContentsMargins(0, 0, 0, 0);

    auto* bevel = new BevelPanel(banner);
    WithObjectName(bevel, "Panel1");
    // The banner picture fades into plain edges of one colour. The panel continues that colour
    // around the picture and behind the clip, whose background is drawn transparent, so that
    // picture, panel and clip read as one.
    QPalette ground = bevel->palette();
    ground.setColor(QPalette::Window, EdgeColour(QPixmap(BannerFile())));
    bevel->setPalette(ground);
    bevel->setAutoFillBackground(true);
    bannerLayout->addWidget(bevel);
    auto* bevelLayout = new QHBoxLayout(bevel);
    bevelLayout->setContentsMargins(bevel->contentsMargins());
    bevelLayout->setSpacing(0);

    auto* image = new PictureControl(BannerFile(), bevel);
    WithObjectName(image, "Image1");
    bevelLayout->addWidget(image, 1);

    animate_ = new AnimationControl(bevel);
    WithObjectName(animate_, "Animate");
    animate_->setFixedWidth(kClipWidth);
    animate_->SetFileName(QString::fromUtf8(config::kClipPath));
    try {
        animate_->Open();
    } catch (const std::exception&) {
        // A missing clip leaves the strip empty; every later activation tries again.
    }
    bevelLayout->addWidget(animate_);
    return banner;
}

QWidget* TFormSender::MakeMessageGroup(QWidget* parent) {
    auto* group = WithObjectName(new QGroupBox(tr("SysLog Message"), parent), "TntGroupBox1");
    editIP_ = WithObjectName(new QLineEdit(Text(kDesignedDestination), group), "TntEditIP");
    editPort_ = WithObjectName(new QLineEdit(Text(kDesignedPort), group), "TntEditPort");
    comboFacility_ = WithObjectName(new QComboBox(group), "ComboBoxFac");
    comboSeverity_ = WithObjectName(new QComboBox(group), "ComboBoxSev");
    memoMessage_ = WithObjectName(new QPlainTextEdit(group), "MemoMsg");

    for (const std::string_view name : kFacilityListNames) comboFacility_->addItem(Text(name));
    for (const std::string_view name : kSeverityListNames) comboSeverity_->addItem(Text(name));
    for (QComboBox* combo : {comboFacility_, comboSeverity_}) {
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        // A typed text stays exactly as typed: no completion towards a listed name.
        combo->setCompleter(nullptr);
    }
    comboFacility_->setCurrentIndex(comboFacility_->findText(QStringLiteral("Syslogd")));
    comboSeverity_->setCurrentIndex(comboSeverity_->findText(QStringLiteral("Debug")));

    memoMessage_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memoMessage_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memoMessage_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memoMessage_->setTabChangesFocus(true);

    struct Row {
        const char* labelName;
        const char* caption;
        QWidget* field;
        int width;
        int height;
    };
    const Row rows[] = {
        {"TntLabel1", "IP", editIP_, kWideFieldWidth, kFieldHeight},
        {"TntLabel5", "Port", editPort_, kNarrowFieldWidth, kFieldHeight},
        {"TntLabel3", "Facility", comboFacility_, kWideFieldWidth, kFieldHeight},
        {"TntLabel4", "Severity", comboSeverity_, kWideFieldWidth, kFieldHeight},
        {"TntLabel2", "Message", memoMessage_, kWideFieldWidth, kMemoHeight},
    };
    int y = kFirstRowY;
    for (const Row& row : rows) {
        auto* label = WithObjectName(new QLabel(tr(row.caption), group), row.labelName);
        label->setTextFormat(Qt::PlainText);
        label->setGeometry(kLabelX, y + 4, kFieldX - kLabelX - 4, 13);
        row.field->setGeometry(kFieldX, y, row.width, row.height);
        y += row.height + (kRowPitch - kFieldHeight);
    }

    buttonSend_ = WithObjectName(new QPushButton(tr("SysLog Send"), group), "TntButtonSend");
    buttonClear_ = WithObjectName(new QPushButton(tr("Clear"), group), "TntButtonClear");
    // Enter presses the button that has the focus, as Space does. Outside a dialog no button
    // becomes a default one that Enter would press from the other controls.
    for (QPushButton* button : {buttonSend_, buttonClear_}) button->setAutoDefault(true);
    buttonSend_->setToolTip(tr("Click to send one SysLog message..."));
    buttonClear_->setToolTip(tr("Clear the below message lists..."));
    buttonSend_->setGeometry(kFieldX, y + 3, kButtonWidth, kButtonHeight);
    buttonClear_->setGeometry(kFieldX + kButtonWidth + 8, y + 3, kButtonWidth, kButtonHeight);
    connect(buttonSend_, &QPushButton::clicked, this, &TFormSender::TntButtonSendClick);
    connect(buttonClear_, &QPushButton::clicked, this, &TFormSender::TntButtonClearClick);
    return group;
}

QStatusBar* TFormSender::MakeStatusBar() {
    auto* bar = WithObjectName(new QStatusBar(this), "TntStatusBar");
    bar->setFixedHeight(kStatusBarHeight);
    bar->setSizeGripEnabled(false);
    bar->setFont(QApplication::font());
    // Only the first panel is ever written; the second stays empty.
    statusPanel_ = WithObjectName(new QLabel(bar), "StatusPanel0");
    auto* secondPanel = WithObjectName(new QLabel(bar), "StatusPanel1");
    for (QLabel* panel : {statusPanel_, secondPanel}) {
        // The status shows texts as they come, the port text typed included.
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
    }
    statusPanel_->setFixedWidth(kStatusPanel0Width);
    bar->addWidget(statusPanel_);
    bar->addWidget(secondPanel, 1);
    return bar;
}

void TFormSender::SetTabOrder() {
    QWidget* previous = nullptr;
    for (const char* name : kTabOrder) {
        QWidget* control = findChild<QWidget*>(QString::fromLatin1(name));
        if (previous != nullptr) setTabOrder(previous, control);
        previous = control;
    }
}

void TFormSender::SetStatusText(const QString& text) {
    statusText_ = text;
    statusPanel_->setText(OneLine(text));
}

void TFormSender::SendCurrentMessage() {
    const MessageFields fields{ToEightBit(editIP_->text()), ToEightBit(editPort_->text()),
                               ToEightBit(comboFacility_->currentText()), ToEightBit(comboSeverity_->currentText()),
                               ToEightBit(MemoText(memoMessage_))};
    SendOutcome outcome = pulsegram::SendCurrentMessage(fields, *idSysLog_);
    if (outcome.row && !logTable_->InsertRowAtTop(*outcome.row))
        outcome.statusText = StatusSentLogFull(logTable_->Model()->RowLimit());
    SetStatusText(FromEightBit(outcome.statusText));
}

void TFormSender::TntButtonSendClick() { SendCurrentMessage(); }

void TFormSender::TntButtonClearClick() {
    logTable_->Clear();
    editIP_->clear();
    editPort_->setText(Text(kDesignedPort));
    memoMessage_->clear();
    SetStatusText(tr("Messages clean."));
}

void TFormSender::FormActivate() {
    try {
        animate_->Play();
    } catch (const std::exception&) {
        // The clip area stays empty; the next activation tries again.
    }
}

void TFormSender::TrackFocusWindow(QWindow* focusWindow) {
    // The clip plays when this window takes the focus from another window of the program,
    // and at its first activation, but not on a return from another application. Between two
    // windows of the program the focus may pass through "no window" for a moment; a longer
    // gap means the user was in another application.
    constexpr qint64 kHandOverMilliseconds = 250;
    if (focusWindow == nullptr) {
        focusLost_.start();
        return;
    }
    if (focusWindow == windowHandle()) {
        const bool handedOver = lastFocusWindow_ && lastFocusWindow_ != focusWindow &&
                                (!focusLost_.isValid() || focusLost_.elapsed() < kHandOverMilliseconds);
        if (!activatedBefore_ || handedOver) FormActivate();
        activatedBefore_ = true;
    }
    lastFocusWindow_ = focusWindow;
    focusLost_.invalidate();
}

}  // namespace pulsegram
