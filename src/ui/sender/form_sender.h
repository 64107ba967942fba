#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "ui/sender/image_action_list.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QWindow;

namespace pulsegram {

class AnimationControl;
class LogTableView;
class TIdSysLog;

// The program's one working window: the message fields, the auto-sender, the log of sent
// messages and the menus. Its controls carry their designed names as object names.
class TFormSender : public QMainWindow {
    Q_OBJECT

public:
    explicit TFormSender(QWidget* parent = nullptr);
    ~TFormSender() override;

    // The window's sender component, which keeps its socket for the window's life.
    const TIdSysLog& IdSysLog() const { return *idSysLog_; }

    // The text of the status bar's first panel: the outcome of the last command, as it came
    // (the panel shows it on one line).
    QString StatusText() const { return statusText_; }
    void SetStatusText(const QString& text);

    void SendCurrentMessage();
    void TntButtonSendClick();
    void TntButtonClearClick();
    void FormActivate();

private:
    QWidget* MakeBanner();
    QWidget* MakeMessageGroup(QWidget* parent);
    QStatusBar* MakeStatusBar();
    void SetTabOrder();
    void TrackFocusWindow(QWindow* focusWindow);

    ImageActionList images_;
    std::unique_ptr<TIdSysLog> idSysLog_;
    AnimationControl* animate_ = nullptr;
    QLineEdit* editIP_ = nullptr;
    QLineEdit* editPort_ = nullptr;
    QComboBox* comboFacility_ = nullptr;
    QComboBox* comboSeverity_ = nullptr;
    QPlainTextEdit* memoMessage_ = nullptr;
    QPushButton* buttonSend_ = nullptr;
    QPushButton* buttonClear_ = nullptr;
    LogTableView* logTable_ = nullptr;
    QLabel* statusPanel_ = nullptr;
    QString statusText_;
    QPointer<QWindow> lastFocusWindow_;
    QElapsedTimer focusLost_;
    bool activatedBefore_ = false;
};

}  // namespace pulsegram
