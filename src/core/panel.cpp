#include "core/panel.h"

namespace station {

Panel initialPanel() {
    Panel p;
    p.btBack.down = true;
    p.btLoopF.down = true;
    p.bt1X.down = true;
    p.mnNormalMode.down = true;
    p.mnZ1.down = true;
    p.edAUTOSTOPLen.text = "50";
    p.edAUTOSTOP.colour = Colour::White;
    p.edAUTOSTOPLen.colour = Colour::White;
    p.stHandSpeed.text = "0,0";
    p.bt10X.text = "10x";
    p.bt1X.text = "1x";
    p.bt01X.text = "0,1x";
    p.lbLinEN.text = "лин.";
    p.lbLinEN.visible = false;
    p.lbCycle.visible = false;
    p.lbOff.visible = false;
    p.lbSimpleTime.visible = false;
    p.ForceWrn.colour = Colour::Lime;
    for (Control* lamp : {&p.ledRun, &p.ledStop, &p.ledBack, &p.stBreak, &p.stEndTest, &p.stLimit,
                          &p.stZeroState}) {
        lamp->colour = Colour::Silver;
    }
    p.stBreak.text = "образец разрушен";
    p.stEndTest.text = "испытание завершено";
    p.stLimit.text = "регулятор >> предел";
    p.stZeroState.text = ">>> ИСХОДНОЕ<<<";
    p.tabFree.down = true;  // the tab shown first
    return p;
}

}  // namespace station
