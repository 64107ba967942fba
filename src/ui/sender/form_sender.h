#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "ui/sender/image_action_list.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWindow;

namespace pulsegram {

class AnimationControl;
class AutoSender;
class LogTableView;
class MainMenu;
class PlainSplitter;
class TIdSysLog;

// The program's one working window: the message fields, the auto-sender, the log of sent
// messages and the menus.
class TFormSender : public QMainWindow {
    Q_OBJECT

public:
    explicit TFormSender(QWidget* parent = nullptr);
    ~TFormSender() override;

    QLineEdit* TntEditIP() const { return editIP_; }
    QLineEdit* TntEditPort() const { return editPort_; }
    QComboBox* ComboBoxFac() const { return comboFacility_; }
    QComboBox* ComboBoxSev() const { return comboSeverity_; }
    QPlainTextEdit* MemoMsg() const { return memoMessage_; }
    QPushButton* TntButtonSend() const { return buttonSend_; }
    QPushButton* TntButtonClear() const { return buttonClear_; }
    AutoSender* Scheduler() const { return autoSender_; }
    LogTableView* TntListViewSend() const { return logTable_; }
    MainMenu* Menu() const { return menu_; }
    AnimationControl* Animate() const { return animate_; }
    pulsegram::TIdSysLog& IdSysLog() const { return *idSysLog_; }
    PlainSplitter* Splitter1() const { return splitter1_; }
    PlainSplitter* Splitter2() const { return splitter2_; }
    QWidget* TntPanel1() const { return panel1_; }
    QGroupBox* TntGroupBox2() const { return groupMessages_; }

    // The text of the status bar's first panel: the outcome of the last command.
    QString StatusText() const { return statusText_; }
    void SetStatusText(const QString& text);
    QLabel* StatusPanel(int index) const;

    void SendCurrentMessage();
    void TntButtonSendClick();
    void TntButtonClearClick();
    void FormActivate();

private:
    QWidget* MakeBanner();
    QWidget* MakeMessageGroup();
    QWidget* MakeStatusBar();
    void TrackFocusWindow(QWindow* focusWindow);

    ImageActionList images_;
    std::unique_ptr<pulsegram::TIdSysLog> idSysLog_;
    MainMenu* menu_ = nullptr;
    AnimationControl* animate_ = nullptr;
    QLineEdit* editIP_ = nullptr;
    QLineEdit* editPort_ = nullptr;
    QComboBox* comboFacility_ = nullptr;
    QComboBox* comboSeverity_ = nullptr;
    QPlainTextEdit* memoMessage_ = nullptr;
    QPushButton* buttonSend_ = nullptr;
    QPushButton* buttonClear_ = nullptr;
    AutoSender* autoSender_ = nullptr;
    LogTableView* logTable_ = nullptr;
    QWidget* panel1_ = nullptr;
    QGroupBox* groupMessages_ = nullptr;
    PlainSplitter* splitter1_ = nullptr;
    PlainSplitter* splitter2_ = nullptr;
    QLabel* statusPanels_[2] = {nullptr, nullptr};
    QString statusText_;
    QPointer<QWindow> lastFocusWindow_;
    QElapsedTimer focusLost_;
    bool activatedBefore_ = false;
};

}  // namespace pulsegram
