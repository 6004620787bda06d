#include "windows/launcher/LauncherSkins.h"

namespace zenvo::windows {

// The window: a title row 37 high, the web band 156 high and the sign-in panel. Positions in
// the title row and the panel are relative to them. The fonts and colours are those of the
// product's theme (skin/theme.xml); a skin held in the program names them itself.
const char* const kLauncherWindowSkin = R"SKIN(<?xml version="1.0" encoding="utf-8"?>
<Window size="595,409" caption="0,0,0,35" roundcorner="5,5" sizebox="0,0,0,0" mininfo="595,409" maxinfo="595,409">
  <Font id="0" name="微软雅黑" size="13" />
  <Font id="1" name="微软雅黑" size="13" bold="true" />
  <Font id="3" name="微软雅黑" size="12" />
  <Font id="5" name="微软雅黑" size="14" default="true" />
  <Default name="Edit" value="textcolor=&quot;#FF3A3330&quot; disabledtextcolor=&quot;#FFA7A6AA&quot;" />
  <Default name="Button" value="focusbordercolor=&quot;#CC3A3330&quot;" />
  <Default name="Option" value="focusbordercolor=&quot;#CC3A3330&quot; font=&quot;0&quot; textcolor=&quot;#FF3A3330&quot; disabledtextcolor=&quot;#FFA7A6AA&quot; align=&quot;left&quot;" />
  <VerticalLayout name="VLY_MAIN" bkimage="launcher/101.png">
    <HorizontalLayout name="VLY_MAIN" height="37">
      <Control float="true" pos="8,7,98,32" bkimage="launcher/107.png" />
      <Button name="BTN_GFWZ" float="true" pos="259,7,335,28" text=""
              normalimage="file='launcher/106.png' source='0,0,76,21'"
              hotimage="file='launcher/106.png' source='76,0,152,21'"
              pushedimage="file='launcher/106.png' source='152,0,228,21'"
              disabledimage="file='launcher/106.png' source='228,0,304,21'" />
      <Button name="BTN_CZZX" float="true" pos="347,7,423,28" text=""
              normalimage="file='launcher/105.png' source='0,0,76,21'"
              hotimage="file='launcher/105.png' source='76,0,152,21'"
              pushedimage="file='launcher/105.png' source='152,0,228,21'"
              disabledimage="file='launcher/105.png' source='228,0,304,21'" />
      <Button name="BTN_ZXKF" float="true" pos="435,7,511,28" text=""
              normalimage="file='launcher/116.png' source='0,0,76,21'"
              hotimage="file='launcher/116.png' source='76,0,152,21'"
              pushedimage="file='launcher/116.png' source='152,0,228,21'"
              disabledimage="file='launcher/116.png' source='228,0,304,21'" />
      <Button name="BTN_MIN" float="true" pos="518,0,548,25" tooltip="最小化窗口"
              normalimage="file='launcher/108.png' source='0,0,30,25'"
              hotimage="file='launcher/108.png' source='30,0,60,25'"
              pushedimage="file='launcher/108.png' source='60,0,90,25'"
              disabledimage="file='launcher/108.png' source='90,0,120,25'" />
      <Button name="BTN_CLOSE" float="true" pos="548,0,594,25" tooltip="关闭窗口"
              normalimage="file='launcher/110.png' source='0,0,46,25'"
              hotimage="file='launcher/110.png' source='46,0,92,25'"
              pushedimage="file='launcher/110.png' source='92,0,138,25'"
              disabledimage="file='launcher/110.png' source='138,0,184,25'" />
    </HorizontalLayout>
    <VerticalLayout name="VLY_MAIN" height="156" inset="4,0,4,0">
      <WebBrowser name="WEB_LOGIN" />
    </VerticalLayout>
    <Container name="VLY_MAIN">
      <!-- In the order Tab walks them: account, password, sign-in, then the rest of the panel
           (the account list's arrow is drawn over the account edit, so it comes after it). -->
      <Edit name="TXT_NAME" float="true" pos="183,18,415,52" maxchar="18" prompttext="请输入帐号" font="5" textpadding="10,8,34,6"
            normalimage="file='launcher/113.png' source='0,0,232,34'"
            hotimage="file='launcher/113.png' source='232,0,464,34'"
            focusedimage="file='launcher/113.png' source='464,0,696,34'"
            disabledimage="file='launcher/113.png' source='696,0,928,34'" />
      <Edit name="TXT_PWD" float="true" pos="183,59,415,93" maxchar="18" password="true" prompttext="请输入密码" font="5"
            textpadding="10,8,10,6"
            normalimage="file='launcher/113.png' source='0,0,232,34'"
            hotimage="file='launcher/113.png' source='232,0,464,34'"
            focusedimage="file='launcher/113.png' source='464,0,696,34'"
            disabledimage="file='launcher/113.png' source='696,0,928,34'" />
      <Button name="BTN_OK" float="true" pos="183,131,411,177" text="" enabled="false"
              normalimage="file='launcher/103.png' source='0,0,228,46'"
              hotimage="file='launcher/103.png' source='228,0,456,46'"
              pushedimage="file='launcher/103.png' source='456,0,684,46'"
              disabledimage="file='launcher/103.png' source='684,0,912,46'" />
      <Option name="OPN_JZMM" float="true" pos="200,103,282,123" text="记住密码" textpadding="22,0,0,0"
              normalimage="file='launcher/104.png' source='0,0,18,18' dest='0,1,18,19'"
              hotimage="file='launcher/104.png' source='18,0,36,18' dest='0,1,18,19'"
              selectedimage="file='launcher/104.png' source='36,0,54,18' dest='0,1,18,19'"
              selectedhotimage="file='launcher/104.png' source='54,0,72,18' dest='0,1,18,19'"
              disabledimage="file='launcher/104.png' source='72,0,90,18' dest='0,1,18,19'" />
      <Option name="OPN_ZDDL" float="true" pos="316,103,398,123" text="自动登录" visible="false"
              textpadding="22,0,0,0"
              normalimage="file='launcher/104.png' source='0,0,18,18' dest='0,1,18,19'"
              hotimage="file='launcher/104.png' source='18,0,36,18' dest='0,1,18,19'"
              selectedimage="file='launcher/104.png' source='36,0,54,18' dest='0,1,18,19'"
              selectedhotimage="file='launcher/104.png' source='54,0,72,18' dest='0,1,18,19'"
              disabledimage="file='launcher/104.png' source='72,0,90,18' dest='0,1,18,19'" />
      <Button name="BTN_JIESUO_BENJI" float="true" pos="316,103,393,123" text=""
              normalimage="file='launcher/139.png' source='0,0,77,20'"
              hotimage="file='launcher/139.png' source='77,0,154,20'"
              pushedimage="file='launcher/139.png' source='154,0,231,20'"
              disabledimage="file='launcher/139.png' source='231,0,308,20'" />
      <Button name="BTN_DOWNUSERS" float="true" pos="386,25,410,42" text=""
              normalimage="file='launcher/117.png' source='0,0,24,17'"
              hotimage="file='launcher/117.png' source='24,0,48,17'"
              pushedimage="file='launcher/117.png' source='48,0,72,17'"
              disabledimage="file='launcher/117.png' source='72,0,96,17'" />
      <Button name="BTN_ZHUCE" float="true" pos="426,19,510,52" text=""
              normalimage="file='launcher/115.png' source='0,0,84,33'"
              hotimage="file='launcher/115.png' source='84,0,168,33'"
              pushedimage="file='launcher/115.png' source='168,0,252,33'"
              disabledimage="file='launcher/115.png' source='252,0,336,33'" />
      <Button name="BTN_WJMM" float="true" pos="431,68,503,87" text=""
              normalimage="file='launcher/114.png' source='0,0,72,19'"
              hotimage="file='launcher/114.png' source='72,0,144,19'"
              pushedimage="file='launcher/114.png' source='144,0,216,19'"
              disabledimage="file='launcher/114.png' source='216,0,288,19'" />
      <Progress name="PRO_TOTAL" float="true" pos="1,184,593,190" hor="true" min="0" max="100" value="0"
                bkimage="" bkcolor="#FFEDE4DB" foreimage="launcher/109.png" />
      <Button name="LBL_DISP" float="true" pos="5,194,435,214" text="正在检查更新..." enabled="false"
              showhtml="true" align="left" font="3" textcolor="#FF000000" disabledtextcolor="#FF000000"
              hottextcolor="#FFDD550C" normalimage="" hotimage="" pushedimage="" disabledimage="" />
      <Label name="LBL_VERSION" float="true" pos="440,194,593,214" text="当前版本：0.0.0.0,0" font="3"
             textcolor="#FF8C8279" />
      <List name="LIST_USERLIST" float="true" pos="183,54,415,89" visible="false" header="hidden"
            bkcolor="#FFFFFFFF" bordercolor="#FFEADFD3" bordersize="1" itemhotbkcolor="#FFFFF3E8"
            itemselectedbkcolor="#FFFFE6D0" vscrollbar="false" />
    </Container>
  </VerticalLayout>
</Window>
)SKIN";

// An entry of the account list: the account and the link that forgets it.
const char* const kLauncherUserItemSkin = R"SKIN(<?xml version="1.0" encoding="utf-8"?>
<ListContainerElement width="250" height="30" inset="5,0,0,0">
  <Label name="LBL_ACCOUNT" width="190" font="0" textcolor="#FF3A3330" endellipsis="true" />
  <Button name="BTN_CLEAR" width="30" text="{a}清除{/a}" showhtml="true" font="3" align="center"
          textcolor="#FFDD550C" hottextcolor="#FFFF7A1A" normalimage="" hotimage="" pushedimage=""
          disabledimage="" />
</ListContainerElement>
)SKIN";

}  // namespace zenvo::windows
