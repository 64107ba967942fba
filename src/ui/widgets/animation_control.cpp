/*
 * Decodes a whole clip into images up front, then steps through them with a timer and paints the
 * current one centred. Frame numbers count from 1 and index the images minus one; 0 goes with an
 * empty image list, which is what closed means. Open fills this state, Play starts the timer, and
 * NextFrame advances until the stop frame, which stays on screen.
 */
#include "ui/widgets/animation_control.h"

#include <QPainter>
#include <algorithm>

#include "ui/widgets/avi_clip.h"
#include "ui/widgets/picture_files.h"

namespace pulsegram {

AnimationControl::AnimationControl(QWidget* parent) : QWidget(parent) {
    // Coarse timers may be off by some percent, which would show as uneven playing.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &AnimationControl::NextFrame);
}

void AnimationControl::SetFileName(const QString& path) {
    Close();
    fileName_ = path;
}

void AnimationControl::Open() {
    Close();
    const ScaledFile file = FindScaledFile(fileName_, devicePixelRatioF());
    const AviClip clip = AviClip::Load(file.path.toStdString());
    const QRgb transparent = clip.Frame(0).front();
    // The frames are collected locally; a load that throws has already left the control closed by
    // the Close above.
    std::vector<QImage> frames;
    frames.reserve(static_cast<std::size_t>(clip.FrameCount()));
    for (int i = 0; i < clip.FrameCount(); ++i) {
        QImage image(clip.Width(), clip.Height(), QImage::Format_ARGB32);
        const std::vector<std::uint32_t>& pixels = clip.Frame(i);
        for (int y = 0; y < clip.Height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * clip.Width();
            // Only an exact match becomes fully transparent, wherever it occurs in any frame.
            std::transform(row, row + clip.Width(), line,
                           [transparent](std::uint32_t pixel) { return pixel == transparent ? 0u : pixel; });
        }
        image.setDevicePixelRatio(file.devicePixelRatio);
        frames.push_back(std::move(image));
    }
    frames_ = std::move(frames);
    transparentColor_ = transparent;
    startFrame_ = 1;
    stopFrame_ = clip.FrameCount();
    currentFrame_ = startFrame_;
    // Rounds to the nearest millisecond, so 66667 microseconds become 67, and keeps at least 1.
    timer_.setInterval(std::max(1, static_cast<int>((clip.MicroSecondsPerFrame() + 500) / 1000)));
    setFixedWidth(frames_.front().deviceIndependentSize().toSize().width());
    update();
}

void AnimationControl::Play() {
    if (IsPlaying()) return;
    if (!IsOpen()) Open();
    // A finished clip starts over. A clip of one frame shows it without starting the timer.
    currentFrame_ = startFrame_;
    update();
    if (currentFrame_ < stopFrame_) timer_.start();
}

QImage AnimationControl::CurrentImage() const {
    return IsOpen() ? frames_[static_cast<std::size_t>(currentFrame_ - 1)] : QImage();
}

QSize AnimationControl::sizeHint() const {
    return IsOpen() ? frames_.front().deviceIndependentSize().toSize() : QWidget::sizeHint();
}

void AnimationControl::paintEvent(QPaintEvent*) {
    if (!IsOpen()) return;
    const QImage& frame = frames_[static_cast<std::size_t>(currentFrame_ - 1)];
    const QSize size = frame.deviceIndependentSize().toSize();
    QPainter painter(this);
    // Between densities (a ratio of 1.5 plays the @2x clip) the frame is scaled down.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), frame);
}

void AnimationControl::Close() {
    timer_.stop();
    frames_.clear();
    startFrame_ = stopFrame_ = currentFrame_ = 0;
    update();
}

void AnimationControl::NextFrame() {
    ++currentFrame_;
    if (currentFrame_ >= stopFrame_) timer_.stop();
    update();
}

}  // namespace pulsegram
