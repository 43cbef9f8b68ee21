#include "radarlink/GUIDemo.h"

#include "ui_GUIDemo.h"

GUIDemo::GUIDemo(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags), ui(new Ui::GUIDemo)
{
    ui->setupUi(this);
}

GUIDemo::~GUIDemo()
{
    delete ui;
}
