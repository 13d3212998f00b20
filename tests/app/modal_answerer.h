#pragma once
// Answers every modal box that opens while it lives (message boxes with OK, the about box
// with a click on it), remembering what it saw, so that a window test never blocks on one.
#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <vector>

#include "about_form.h"

namespace test_support {

class ModalAnswerer {
public:
    ModalAnswerer() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                texts.push_back(box->text());
                if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                    // A question: answered as the test says.
                    (answerYes ? yes : box->button(QMessageBox::No))->click();
                } else if (QAbstractButton* cancel = box->button(QMessageBox::Cancel)) {
                    // A confirmation: OK or Cancel, as the test says.
                    (answerYes ? box->button(QMessageBox::Ok) : cancel)->click();
                } else {
                    box->accept();
                }
            } else if (auto* about = qobject_cast<app::TFormAbout*>(modal)) {
                aboutTitle = about->windowTitle();
                aboutFixed = about->minimumSize() == about->maximumSize();
                QTest::mouseClick(about, Qt::LeftButton, {}, QPoint(4, 4));
            }
        });
        timer_.start();
    }
    std::vector<QString> texts;
    bool answerYes = true;  // the answer to a question (Yes or No) and a confirmation (OK or Cancel)
    QString aboutTitle;
    bool aboutFixed = false;

private:
    QTimer timer_;
};

}  // namespace test_support
