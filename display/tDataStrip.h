// The labels under a radar picture that an operator reads first: range and
// ring spacing, orientation and motion, the cursor readout and each EBL/VRM.
// Ordinary labels, so scripts and accessibility tools read them too.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui { class DataStrip; }
class tOperatorLayer;

class tDataStrip : public QWidget
{
    Q_OBJECT
public:
    tDataStrip(tOperatorLayer* layer, QWidget* parent);
    ~tDataStrip() override;

    QString RangeText() const;
    QString ModeText() const;
    QString CursorText() const;
    QString EblVrmText(int index) const;
    QString VectorText() const;
    QString VideoText() const;
    // "REC" while the station records the radar; empty otherwise.
    QString StationMarkText() const;

public slots:
    void Refresh();
    void SetStationMark(const QString& mark);

private:
    std::unique_ptr<Ui::DataStrip> m_ui;
    tOperatorLayer* m_layer;
};
