// halvexctl mqtt forget: a device's Home Assistant entities taken back from the broker.
#include "ctl/CtlSession.h"

#include "publish/MqttClient.h"
#include "publish/MqttPublisher.h"
#include "publish/PublishSession.h"

int TCtl::MqttForget() {
    // ChosenMqtt picks the broker URL and the password file from these options; an empty URL means
    // no broker was found.
    const TMqttChoice choice = ChosenMqtt({Options.MqttUrl, Options.MqttPasswordFile});
    if (choice.Url.isEmpty()) {
        PrintError(QStringLiteral("mqtt forget needs the broker: --mqtt URL or HALVEX_MQTT."));
        return ExitUsage;
    }
    if (!MqttBuilt()) {
        PrintError(QStringLiteral("this build of Halvex has no MQTT."));
        return ExitDeviceFailed;
    }
    TMqttTarget target;
    QString error;
    if (!ParseMqttAddress(choice.Url, target, error) ||
        (!choice.PasswordFile.isEmpty() &&
         !ReadMqttPassword(choice.PasswordFile, target.Password, error))) {
        PrintError(error);
        return ExitUsage;
    }
    // ParseCtlOptions fills Options.Device from the HEX operand that mqtt forget requires; 10000
    // is the limit passed to ForgetDevice.
    if (!ForgetDevice(target, *Options.Device, 10000, error)) {
        PrintError(error);
        return ExitDeviceFailed;
    }
    return ExitOk;
}
