#pragma once
// Answers every modal box that opens while it lives (message boxes with OK, the about box
// with a click on it), remembering what it saw, so that a window test never blocks on one.
// A message box the test did not announce with `expect` fails the test: a box nobody
// expected is a fault the operator would meet.
#include <QApplication>
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "about_form.h"

namespace test_support {

class ModalAnswerer {
public:
    ModalAnswerer() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start();
    }
    // A box whose text holds `fragment` may open (any number of times).
    void expect(const QString& fragment) { expected_.push_back(fragment); }
    // Whether a box whose text holds `fragment` has been seen.
    bool saw(const QString& fragment) const {
        return std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.contains(fragment); });
    }

    std::vector<QString> texts;
    bool answerYes = true;  // the answer to a question (Yes or No) and a confirmation (OK or Cancel)
    int holdOpenMs = 0;     // how long a box stays open before it is answered
    QString aboutTitle;
    bool aboutFixed = false;

private:
    void answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (box != seen_) {
                seen_ = box;
                shownFor_.start();
                texts.push_back(box->text());
                const bool announced = std::any_of(expected_.begin(), expected_.end(),
                                                   [&](const QString& f) { return box->text().contains(f); });
                if (!announced) ADD_FAILURE() << "a box the test did not expect: " << box->text().toStdString();
            }
            if (shownFor_.elapsed() < holdOpenMs) return;
            seen_ = nullptr;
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
    }

    QTimer timer_;
    std::vector<QString> expected_;
    QPointer<QMessageBox> seen_;
    QElapsedTimer shownFor_;
};

}  // namespace test_support
