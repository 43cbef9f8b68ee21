// Builds the main window's form on a window for tests that need its widgets
// without the main window. The form's setupUi is thousands of lines: compiled
// here once, not again in every test that builds the form.
#pragma once

class QMainWindow;
namespace Ui {
class GUIDemo;
}

void setupGuiDemoForm(Ui::GUIDemo& form, QMainWindow* window);
