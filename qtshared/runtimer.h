#pragma once

#include <QObject>
#include <functional>

class QTimer;

// A run's tick on a timer of the window thread. The engines do no timing of
// their own: this starts the timer when a run has begun, calls the engine's
// tick, and stops the timer as soon as the engine is no longer busy. The
// QTimer carries the timer number as its objectName.
class RunTimer : public QObject {
    Q_OBJECT

public:
    RunTimer(int timerNumber, int intervalMs, std::function<void()> tick,
             std::function<bool()> busy, QObject* parent = nullptr);

    void Start();
    void Stop();
    // Stops the timer when the run has ended (for a box that ends a run).
    void StopIfIdle();
    bool IsActive() const;

public slots:
    // One tick of the engine; the timer stops when the run has ended.
    void Tick();

signals:
    // After every tick, for whatever shows the run's state.
    void ticked();

private:
    QTimer* timer_;
    std::function<void()> tick_;
    std::function<bool()> busy_;
};
