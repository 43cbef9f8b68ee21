// The station's main window.
#pragma once

#include <QMainWindow>

namespace Ui { class GUIDemo; }

class GUIDemo : public QMainWindow
{
    Q_OBJECT
public:
    explicit GUIDemo(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~GUIDemo() override;

private:
    Ui::GUIDemo* ui;
};
