#pragma once
// A slider over a range of real numbers (the stand-in for an NSSlider with a float value).
//
// Qt sliders hold whole numbers: the range minValue..maxValue is laid over the integers
// round(minValue * scale)..round(maxValue * scale), so scale is the number of steps per unit.
// All three are properties, settable from an interface description.

#include <QSlider>

#include <functional>

class FloatSlider : public QSlider {
    Q_OBJECT
    Q_PROPERTY(double minValue READ minValue WRITE setMinValue)
    Q_PROPERTY(double maxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(double scale READ scale WRITE setScale)
    Q_PROPERTY(double doubleValue READ doubleValue WRITE setDoubleValue)

public:
    explicit FloatSlider(QWidget* parent = nullptr);

    double minValue() const { return min_; }
    void setMinValue(double v);
    double maxValue() const { return max_; }
    void setMaxValue(double v);
    double scale() const { return scale_; }
    void setScale(double s);

    // The value, in single precision as the engines read it. Setting it does not run the action.
    float floatValue() const { return float(doubleValue()); }
    void setFloatValue(float v) { setDoubleValue(v); }
    double doubleValue() const { return value() / scale_; }
    void setDoubleValue(double v);

    // Runs after every change the user makes (dragging, clicking, keys), not after a change
    // made by code.
    void setAction(std::function<void(FloatSlider*)> action) { action_ = std::move(action); }

private:
    void updateRange();

    double min_ = 0, max_ = 1, scale_ = 100;
    bool settingValue_ = false;
    std::function<void(FloatSlider*)> action_;
};
