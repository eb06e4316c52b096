#pragma once
// The busy indicator: a small rotating arc. It starts hidden; start() shows it and sets it
// turning, stop() hides it and stops the turning. Place it with setFrame / setFrameOrigin.

#include <QTimer>
#include <QWidget>

class Spinner : public QWidget {
    Q_OBJECT
public:
    // 32 x 32 points, so that its middle is 16 points in from its origin.
    explicit Spinner(QWidget* parent = nullptr);

    // The time between two positions of the arc.
    static constexpr int kTickMs = 80;

    void start();
    void stop();
    bool isAnimating() const { return timer_.isActive(); }
    // Which of the twelve positions the arc is at; advances by one per tick while animating.
    int phase() const { return phase_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QTimer timer_;
    int phase_ = 0;
};
