#pragma once
// The process window: a small window with a "Stop" button, created with the others and
// never shown.
class QDialog;
class QWidget;

QDialog *MakeProcessForm(QWidget *mainForm);
