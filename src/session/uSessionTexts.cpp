#include "uSessionTexts.h"

QString HotPlugErrorText(int langCode) {
  switch (langCode) {
    case 1033:
      return QStringLiteral(
          "The serial port communication error, serial port does not support hot swappable, please restart the "
          "software!");
    case 1028:
      return QStringLiteral("串口通訊錯誤,串口不支援熱插拔,請重新啟動軟體!");
    case 2052:
      return QStringLiteral("串口通讯错误,串口不支持热插拔,请重新启动软件!");
    default:
      return {};
  }
}

QString RemovalText(int langCode) {
  switch (langCode) {
    case 1033:
      return QStringLiteral(
          "Equipment has been pulled out, the program does not close properly, please restart the program");
    case 1028:
      return QStringLiteral("設備已断开,程式未正常關閉,請重新開启程式");
    case 2052:
      return QStringLiteral("设备已断开,程序未正常关闭,请重新启动程序");
    default:
      return {};
  }
}

QString ConnCaption(int langCode, bool connected) {
  switch (langCode) {
    case 1033:
      return connected ? QStringLiteral("Connected") : QStringLiteral("DisConn");
    case 1028:
      return connected ? QStringLiteral("已連接") : QStringLiteral("斷開");
    case 2052:
      return connected ? QStringLiteral("已连接") : QStringLiteral("断开");
    default:
      return {};
  }
}

QString SelectPortLabel(int langCode) {
  switch (langCode) {
    case 1033:
      return QStringLiteral("Please Select CommPort:");
    case 1028:
      return QStringLiteral("請選擇串口:");
    case 2052:
      return QStringLiteral("请选择串口:");
    default:
      return QStringLiteral("Please Select CommPort");
  }
}

QString SelectPortCaption() {
  return QStringLiteral("Select CommPort...");
}

QString OpenPortErrorText() {
  return QStringLiteral("Open Com port Error!");
}

QString ReplyTooLongText(int langCode) {
  switch (langCode) {
    case 1028:
      return QStringLiteral("設備回覆超出長度,已放棄本次操作!");
    case 2052:
      return QStringLiteral("设备回复超出长度,已放弃本次操作!");
    default:
      return QStringLiteral("The logger's reply is longer than any reply to this request; the request was abandoned.");
  }
}

QString ReplyTooSlowText(int langCode) {
  switch (langCode) {
    case 1028:
      return QStringLiteral("設備回覆未在時限內結束,已放棄本次操作!");
    case 2052:
      return QStringLiteral("设备回复未在时限内结束,已放弃本次操作!");
    default:
      return QStringLiteral("The logger's reply did not end in time; the request was abandoned.");
  }
}
