#pragma once

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace pulsegram {

// Plays a silent AVI clip once per request, like the platform's animation
// control with a transparent background: the colour of the first frame's
// top-left pixel is not drawn, so the parent's background shows through.
class AnimationControl : public QWidget {
    Q_OBJECT

public:
    explicit AnimationControl(QWidget* parent = nullptr);

    // Names the clip to open (an absolute path); closes the clip now open.
    void SetFileName(const QString& path);

    // Loads the clip, shows its first frame, selects the whole clip for playing
    // and takes the frame width. Throws AviError and stays closed on failure.
    // Above a device pixel ratio of 1 it loads the clip drawn for denser screens
    // beside the named one instead when there is one ("velmora@2x.avi" beside
    // "velmora.avi", see FindScaledFile), and measures its frames in logical
    // pixels, so that the control keeps its size.
    void Open();
    bool IsOpen() const { return !frames_.empty(); }

    // Plays from the start frame to the stop frame once, opening the clip first
    // if needed (throws like Open). Does nothing while playing.
    void Play();
    bool IsPlaying() const { return timer_.isActive(); }

    // Frames counted from 1; 0 when closed.
    int StartFrame() const { return startFrame_; }
    int StopFrame() const { return stopFrame_; }
    int CurrentFrame() const { return currentFrame_; }
    // The colour drawn transparent, as 0xAARRGGBB; meaningful while open.
    QRgb TransparentColor() const { return transparentColor_; }
    // The frame as it is drawn, with the transparent colour cleared, marked with
    // the device pixel ratio of the clip it comes from.
    QImage CurrentImage() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Close();
    void NextFrame();

    QString fileName_;
    std::vector<QImage> frames_;
    QTimer timer_;
    QRgb transparentColor_ = 0;
    int startFrame_ = 0;
    int stopFrame_ = 0;
    int currentFrame_ = 0;
};

}  // namespace pulsegram
