// The icons of the screens the main window may show first: the onboarding's first step, and
// the frame with the page it opens on (its sidebar in every selection, the device button,
// the Today page with its focus card and task rows). They are handed to the kit before the
// first render, so that the window draws them without the kit's whole icon table, which
// loads after. An icon missing here is drawn a moment later, as an empty square until then.
import { Add20Regular } from "@fluentui/react-icons/headless/svg/add";
import { ArrowCircleDown20Regular } from "@fluentui/react-icons/headless/svg/arrow-circle-down";
import { ArrowUpRight20Regular } from "@fluentui/react-icons/headless/svg/arrow-up-right";
import { CalendarClock20Regular } from "@fluentui/react-icons/headless/svg/calendar-clock";
import { CalendarLtr20Filled, CalendarLtr20Regular } from "@fluentui/react-icons/headless/svg/calendar-ltr";
import { ChatHelp20Regular } from "@fluentui/react-icons/headless/svg/chat-help";
import { CheckmarkCircle20Filled, CheckmarkCircle20Regular } from "@fluentui/react-icons/headless/svg/checkmark-circle";
import { ChevronLeft20Regular } from "@fluentui/react-icons/headless/svg/chevron-left";
import { ChevronRight20Regular } from "@fluentui/react-icons/headless/svg/chevron-right";
import { Circle20Regular } from "@fluentui/react-icons/headless/svg/circle";
import { Clock20Regular } from "@fluentui/react-icons/headless/svg/clock";
import { DataBarVertical20Filled, DataBarVertical20Regular } from "@fluentui/react-icons/headless/svg/data-bar-vertical";
import { Desktop20Regular } from "@fluentui/react-icons/headless/svg/desktop";
import { Home20Filled, Home20Regular } from "@fluentui/react-icons/headless/svg/home";
import { LeafTwo20Filled, LeafTwo20Regular } from "@fluentui/react-icons/headless/svg/leaf-two";
import { MoreHorizontal20Regular } from "@fluentui/react-icons/headless/svg/more-horizontal";
import { Note20Filled, Note20Regular } from "@fluentui/react-icons/headless/svg/note";
import { PanelLeft20Regular } from "@fluentui/react-icons/headless/svg/panel-left";
import { Pause20Filled } from "@fluentui/react-icons/headless/svg/pause";
import { PauseCircle20Regular } from "@fluentui/react-icons/headless/svg/pause-circle";
import { Play20Filled } from "@fluentui/react-icons/headless/svg/play";
import { PlugConnected20Regular } from "@fluentui/react-icons/headless/svg/plug-connected";
import { PlugDisconnected20Regular } from "@fluentui/react-icons/headless/svg/plug-disconnected";
import { Settings20Filled, Settings20Regular } from "@fluentui/react-icons/headless/svg/settings";
import { Sparkle20Regular } from "@fluentui/react-icons/headless/svg/sparkle";
import { Target20Regular } from "@fluentui/react-icons/headless/svg/target";
import { TaskListLtr20Filled, TaskListLtr20Regular } from "@fluentui/react-icons/headless/svg/task-list-ltr";
import { Timer20Filled, Timer20Regular } from "@fluentui/react-icons/headless/svg/timer";
import { Warning20Regular } from "@fluentui/react-icons/headless/svg/warning";
import { WeatherMoon20Regular } from "@fluentui/react-icons/headless/svg/weather-moon";
import { WeatherSunny20Regular } from "@fluentui/react-icons/headless/svg/weather-sunny";
import type { IconGlyphs } from "../../shared/kit/iconSet";

export const FIRST_SCREEN_ICONS: IconGlyphs = {
  add: Add20Regular,
  download: ArrowCircleDown20Regular,
  openExternal: ArrowUpRight20Regular,
  calendarClock: CalendarClock20Regular,
  calendarFilled: CalendarLtr20Filled,
  calendar: CalendarLtr20Regular,
  support: ChatHelp20Regular,
  checkCircleFilled: CheckmarkCircle20Filled,
  checkCircle: CheckmarkCircle20Regular,
  chevronLeft: ChevronLeft20Regular,
  chevronRight: ChevronRight20Regular,
  circle: Circle20Regular,
  clock: Clock20Regular,
  chartFilled: DataBarVertical20Filled,
  chart: DataBarVertical20Regular,
  display: Desktop20Regular,
  homeFilled: Home20Filled,
  home: Home20Regular,
  leafFilled: LeafTwo20Filled,
  leaf: LeafTwo20Regular,
  more: MoreHorizontal20Regular,
  noteFilled: Note20Filled,
  note: Note20Regular,
  sidebar: PanelLeft20Regular,
  pause: Pause20Filled,
  pauseCircle: PauseCircle20Regular,
  play: Play20Filled,
  cable: PlugConnected20Regular,
  cableOff: PlugDisconnected20Regular,
  settingsFilled: Settings20Filled,
  settings: Settings20Regular,
  sparkle: Sparkle20Regular,
  target: Target20Regular,
  tasksFilled: TaskListLtr20Filled,
  tasks: TaskListLtr20Regular,
  timerFilled: Timer20Filled,
  timer: Timer20Regular,
  warning: Warning20Regular,
  moon: WeatherMoon20Regular,
  sun: WeatherSunny20Regular,
};
