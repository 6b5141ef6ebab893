// The device cards: connecting Qorvex and trying its display.
import { useEffect } from "react";
import { Button } from "../../shared/kit/Button";
import { Icon } from "../../shared/kit/Icon";
import type { KitIconName } from "../../shared/kit/icons";
import { Select } from "../../shared/kit/Select";
import { Spinner } from "../../shared/kit/Spinner";
import { useTranslate } from "../../shared/settings/settingsStore";
import { translate as translateIn } from "../../shared/texts/textTable";
import { DeviceCommands, type DeviceCommand } from "../../device/deviceCommands";
import { deviceSession } from "../../device/deviceSession";
import { isConnected, isPracticePort } from "../../device/deviceStore";
import { OnboardingStore } from "./onboardingStore";
import { ClaimCodeField } from "./ClaimCodeField";
import { DeviceCard, StepHeader, StepNotice } from "./parts";
import { useStepText } from "./stepText";

export interface DeviceTest {
  key: string;
  icon: KitIconName;
  command: DeviceCommand;
}

export const DEVICE_TESTS: readonly DeviceTest[] = [
  { key: "onb.test.idle", icon: "smile", command: DeviceCommands.previewIdle },
  { key: "onb.test.write", icon: "edit", command: DeviceCommands.previewWrite },
  { key: "onb.test.happy", icon: "sparkle", command: DeviceCommands.previewMilestone(3) },
  { key: "onb.test.done", icon: "seal", command: DeviceCommands.previewDone },
  { key: "onb.test.water", icon: "drop", command: DeviceCommands.previewDrinkWater },
  { key: "onb.test.book", icon: "book", command: DeviceCommands.previewReadBooks },
];

const deviceStore = deviceSession.store;

function useDeviceId(): string | null {
  const fromInfo = OnboardingStore((state) => state.connectedDeviceInfo?.deviceId ?? null);
  const fromSession = deviceStore((state) => state.snapshot.deviceId);
  return fromInfo ?? fromSession;
}

export function ConnectStep() {
  const t = useStepText();
  const footer = useTranslate();
  const connected = deviceStore((state) => isConnected(state.snapshot));
  const portPath = deviceStore((state) => (isConnected(state.snapshot) ? state.snapshot.portPath : null));
  const ports = deviceStore((state) => state.ports);
  const selected = deviceStore((state) => state.selectedPortPath);
  const loading = OnboardingStore((state) => state.isLoading);
  const error = OnboardingStore((state) => state.errorMessage);
  const deviceId = useDeviceId();
  const shownId = connected ? deviceId : null;

  useEffect(() => {
    void deviceSession.refreshPorts().then(() => {
      const { snapshot } = deviceStore.getState();
      if (isConnected(snapshot) && snapshot.portPath) deviceSession.setSelectedPort(snapshot.portPath);
    });
  }, []);
  useEffect(() => {
    if (portPath && !OnboardingStore.getState().isLoading) void OnboardingStore.refreshConnectedInfo();
  }, [portPath]);

  return (
    <>
      <StepHeader icon="cable" title={t("onboarding.connect.title")} subtitle={t("onboarding.connect.subtitle")} />
      <DeviceCard
        size={78}
        title={t(connected ? "onb.found" : "onb.notFound")}
        lines={[shownId ? <span className="mono">{shownId}</span> : t("onb.connectHint")]}
        pill={t(connected ? "onb.connected" : "onb.needsCheck")}
        on={connected}
      />
      {ports.length > 0 ? (
        <div className="onb-port">
          <span>{t("onb.connection")}</span>
          <Select
            width={260}
            value={selected}
            disabled={connected}
            label={t("onb.connection")}
            options={ports.map((port) => ({
              value: port.path,
              label: isPracticePort(port.path) ? t("onb.practice") : `${port.label} · ${port.path}`,
            }))}
            onChange={(path) => deviceSession.setSelectedPort(path)}
          />
          {connected ? <span className="onb-usb">{t("onb.usbActive")}</span> : null}
        </div>
      ) : null}
      {connected ? <ClaimCodeField /> : null}
      <div className="onb-actions">
        <Button variant="prominent" icon="refresh" loading={loading} onClick={() => void OnboardingStore.scanAndConnect()}>
          {footer("button.retry")}
        </Button>
        <Button icon="clock" onClick={() => OnboardingStore.skipDeviceConnection()}>
          {footer("button.skipDevice")}
        </Button>
      </div>
      {error ? (
        <StepNotice tone="warning" icon="warning">
          {error}
        </StepNotice>
      ) : shownId ? null : (
        <ul className="onb-tips">
          <li>{t("onb.tip.cable")}</li>
          <li>{t("onb.tip.direct")}</li>
          <li>{t("onb.tip.power")}</li>
        </ul>
      )}
    </>
  );
}

export function TestStep() {
  const t = useStepText();
  const sessionInfo = deviceStore((state) => (isConnected(state.snapshot) ? state.snapshot.firmwareInfo : null));
  const language = OnboardingStore((state) => state.selectedLanguage);
  const connected = deviceStore((state) => isConnected(state.snapshot));
  const deviceId = useDeviceId();
  // A setup resumed at this step has not read the device itself; the session has.
  const info = OnboardingStore((state) => state.connectedDeviceInfo) ?? sessionInfo;
  const active = OnboardingStore((state) => state.activeTestCommand);
  const message = OnboardingStore((state) => state.errorMessage);
  const success = message === translateIn(language, "onb.displayUpdated");
  return (
    <>
      <StepHeader icon="display" title={t("onboarding.test.title")} subtitle={t("onboarding.test.subtitle")} />
      <DeviceCard
        size={84}
        title={t(connected ? "onb.deviceConnected" : "onb.deviceOffline")}
        lines={[
          <span className="mono">{deviceId ?? t("onb.waitingId")}</span>,
          info ? t("onb.firmwareProto", info.firmwareVersion, info.protocolVersion) : t("onb.connectFirst"),
        ]}
      />
      <div className="onb-tests">
        {DEVICE_TESTS.map((test) => (
          <button
            key={test.key}
            type="button"
            className="onb-test h-card"
            disabled={!connected}
            onClick={() => void OnboardingStore.sendTest(test.command)}
          >
            {active === test.command.raw ? <Spinner size={18} /> : <Icon name={test.icon} size={20} />}
            <span>{t(test.key)}</span>
          </button>
        ))}
      </div>
      {message ? (
        <StepNotice tone={success ? "success" : "warning"} icon={success ? "checkCircle" : "warning"}>
          {message}
        </StepNotice>
      ) : null}
    </>
  );
}
