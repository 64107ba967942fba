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

#include "logic/name_tables.h"
#include "logic/send_command.h"
#include "syslog/syslog_sender.h"
#include "ui/sender/auto_sender.h"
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
constexpr int kFirstRowY = 20;
constexpr int kMemoHeight = 69;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

void WithObjectName(QWidget* widget, const char* name) { widget->setObjectName(QString::fromLatin1(name)); }

// Line breaks of the memo as the platform types them (LF), and every other character,
// no-break spaces included, exactly as the memo holds it.
QString MemoText(const QPlainTextEdit* memo) {
    QString text = memo->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

std::string EightBit(const QString& text) { return text.toLocal8Bit().toStdString(); }

}  // namespace

TFormSender::TFormSender(QWidget* parent) : QMainWindow(parent), idSysLog_(std::make_unique<pulsegram::TIdSysLog>()) {
    setObjectName(QStringLiteral("FormSender"));
    setWindowTitle(QStringLiteral("Velmora Pulsegram v2.0"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    idSysLog_->SetBroadcastEnabled(true);
    idSysLog_->SetHost("127.0.0.1");
    idSysLog_->SetPort(514);
    idSysLog_->SetActive(true);

    menu_ = new MainMenu(this, images_);
    menu_->ActionMainMenuBar()->setFixedHeight(kMenuBarHeight);
    setMenuBar(menu_->ActionMainMenuBar());

    auto* central = new QWidget(this);
    auto* regions = new QVBoxLayout(central);
    regions->setContentsMargins(0, 0, 0, 0);
    regions->setSpacing(0);
    regions->addWidget(MakeBanner());

    panel1_ = new QWidget(central);
    WithObjectName(panel1_, "TntPanel1");
    panel1_->setFixedHeight(kMessagePanelHeight);
    auto* panel1Layout = new QHBoxLayout(panel1_);
    panel1Layout->setContentsMargins(0, 0, 0, 0);
    panel1Layout->setSpacing(0);
    QWidget* messageGroup = MakeMessageGroup();
    autoSender_ =
        new AutoSender([this] { SendCurrentMessage(); }, [this](const QString& text) { SetStatusText(text); }, panel1_);
    autoSender_->setFixedWidth(kSchedulerWidth);
    splitter1_ = new PlainSplitter(Qt::Vertical, autoSender_, messageGroup, false, panel1_);
    WithObjectName(splitter1_, "Splitter1");
    panel1Layout->addWidget(messageGroup, 1);
    panel1Layout->addWidget(splitter1_);
    panel1Layout->addWidget(autoSender_);
    regions->addWidget(panel1_);

    groupMessages_ = new QGroupBox(tr("Messages"), central);
    WithObjectName(groupMessages_, "TntGroupBox2");
    logTable_ = new LogTableView(images_.Pixmaps(), groupMessages_);
    auto* messagesLayout = new QVBoxLayout(groupMessages_);
    messagesLayout->setContentsMargins(4, 2, 4, 4);
    messagesLayout->addWidget(logTable_);

    splitter2_ = new PlainSplitter(Qt::Horizontal, panel1_, groupMessages_, true, central);
    WithObjectName(splitter2_, "Splitter2");
    regions->addWidget(splitter2_);
    regions->addWidget(groupMessages_, 1);
    setCentralWidget(central);

    setStatusBar(static_cast<QStatusBar*>(MakeStatusBar()));

    setTabOrder(editIP_, editPort_);
    setTabOrder(editPort_, comboFacility_);
    setTabOrder(comboFacility_, comboSeverity_);
    setTabOrder(comboSeverity_, memoMessage_);
    setTabOrder(memoMessage_, buttonSend_);
    setTabOrder(buttonSend_, buttonClear_);
    setTabOrder(buttonClear_, autoSender_->TntEditInterval());
    setTabOrder(autoSender_->TntEditInterval(), autoSender_->TntButtonStart());
    setTabOrder(autoSender_->TntButtonStart(), autoSender_->TntButtonStop());
    setTabOrder(autoSender_->TntButtonStop(), logTable_);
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

    const QString picture = QStringLiteral(":/res/banner.jpg");
    auto* bevel = new BevelPanel(banner);
    WithObjectName(bevel, "Panel1");
    // The banner picture fades into plain edges of one colour. The panel continues that colour
    // around the picture and behind the clip, whose background is drawn transparent, so that
    // picture, panel and clip read as one.
    QPalette ground = bevel->palette();
    ground.setColor(QPalette::Window, EdgeColour(QPixmap(picture)));
    bevel->setPalette(ground);
    bevel->setAutoFillBackground(true);
    bannerLayout->addWidget(bevel);
    auto* bevelLayout = new QHBoxLayout(bevel);
    bevelLayout->setContentsMargins(bevel->contentsMargins());
    bevelLayout->setSpacing(0);

    auto* image = new PictureControl(picture, bevel);
    WithObjectName(image, "Image1");
    bevelLayout->addWidget(image, 1);

    animate_ = new AnimationControl(bevel);
    WithObjectName(animate_, "Animate");
    animate_->setFixedWidth(kClipWidth);
    animate_->SetFileName(QStringLiteral(PULSEGRAM_CLIP_DIR "/velmora.avi"));
    try {
        animate_->Open();
    } catch (const std::exception&) {
        // A missing clip leaves the strip empty; every later activation tries again.
    }
    bevelLayout->addWidget(animate_);
    return banner;
}

QWidget* TFormSender::MakeMessageGroup() {
    auto* group = new QGroupBox(tr("SysLog Message"), panel1_);
    WithObjectName(group, "TntGroupBox1");

    struct Row {
        const char* labelName;
        const char* caption;
        QWidget* field;
        int width;
        int height;
    };
    editIP_ = new QLineEdit(QStringLiteral("127.0.0.1"), group);
    editPort_ = new QLineEdit(QStringLiteral("514"), group);
    comboFacility_ = new QComboBox(group);
    comboSeverity_ = new QComboBox(group);
    memoMessage_ = new QPlainTextEdit(group);
    WithObjectName(editIP_, "TntEditIP");
    WithObjectName(editPort_, "TntEditPort");
    WithObjectName(comboFacility_, "ComboBoxFac");
    WithObjectName(comboSeverity_, "ComboBoxSev");
    WithObjectName(memoMessage_, "MemoMsg");

    for (const auto& name : pulsegram::kFacilityListNames)
        comboFacility_->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    for (const auto& name : pulsegram::kSeverityListNames)
        comboSeverity_->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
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

    const Row rows[] = {
        {"TntLabel1", "IP", editIP_, kWideFieldWidth, kFieldHeight},
        {"TntLabel5", "Port", editPort_, kNarrowFieldWidth, kFieldHeight},
        {"TntLabel3", "Facility", comboFacility_, kWideFieldWidth, kFieldHeight},
        {"TntLabel4", "Severity", comboSeverity_, kWideFieldWidth, kFieldHeight},
        {"TntLabel2", "Message", memoMessage_, kWideFieldWidth, kMemoHeight},
    };
    int y = kFirstRowY;
    for (const Row& row : rows) {
        auto* label = new QLabel(tr(row.caption), group);
        WithObjectName(label, row.labelName);
        label->setGeometry(kLabelX, y + 4, kFieldX - kLabelX - 4, 13);
        row.field->setGeometry(kFieldX, y, row.width, row.height);
        y += row.height + (kRowPitch - kFieldHeight);
    }

    buttonSend_ = new QPushButton(tr("SysLog Send"), group);
    buttonClear_ = new QPushButton(tr("Clear"), group);
    WithObjectName(buttonSend_, "TntButtonSend");
    WithObjectName(buttonClear_, "TntButtonClear");
    buttonSend_->setToolTip(tr("Click to send one SysLog message..."));
    buttonClear_->setToolTip(tr("Clear the below message lists..."));
    buttonSend_->setGeometry(kFieldX, y + 3, kButtonWidth, kButtonHeight);
    buttonClear_->setGeometry(kFieldX + kButtonWidth + 8, y + 3, kButtonWidth, kButtonHeight);
    connect(buttonSend_, &QPushButton::clicked, this, &TFormSender::TntButtonSendClick);
    connect(buttonClear_, &QPushButton::clicked, this, &TFormSender::TntButtonClearClick);
    return group;
}

QWidget* TFormSender::MakeStatusBar() {
    auto* bar = new QStatusBar(this);
    WithObjectName(bar, "TntStatusBar");
    bar->setFixedHeight(kStatusBarHeight);
    bar->setSizeGripEnabled(false);
    bar->setFont(QApplication::font());
    for (int index = 0; index < 2; ++index) {
        statusPanels_[index] = new QLabel(bar);
        statusPanels_[index]->setFrameShape(QFrame::StyledPanel);
        statusPanels_[index]->setFrameShadow(QFrame::Sunken);
    }
    statusPanels_[0]->setFixedWidth(kStatusPanel0Width);
    bar->addWidget(statusPanels_[0]);
    bar->addWidget(statusPanels_[1], 1);
    return bar;
}

QLabel* TFormSender::StatusPanel(int index) const { return statusPanels_[index]; }

void TFormSender::SetStatusText(const QString& text) {
    statusText_ = text;
    // The panel is one line high: a line break in a socket error shows as a blank.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    shown.replace(QLatin1Char('\r'), QLatin1Char(' '));
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    statusPanels_[0]->setText(shown);
}

void TFormSender::SendCurrentMessage() {
    const pulsegram::MessageFields fields{EightBit(editIP_->text()), EightBit(editPort_->text()),
                                          EightBit(comboFacility_->currentText()),
                                          EightBit(comboSeverity_->currentText()), EightBit(MemoText(memoMessage_))};
    pulsegram::SendOutcome outcome = pulsegram::SendCurrentMessage(fields, *idSysLog_);
    if (outcome.row) logTable_->InsertRowAtTop(std::move(*outcome.row));
    SetStatusText(QString::fromLocal8Bit(outcome.statusText));
}

void TFormSender::TntButtonSendClick() { SendCurrentMessage(); }

void TFormSender::TntButtonClearClick() {
    logTable_->Clear();
    editIP_->clear();
    editPort_->setText(QStringLiteral("514"));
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
