// The kit's icon set: each name is a 20-pixel Fluent UI icon (regular unless
// the name says filled). Each icon is imported from its own module so only
// these are bundled. The page loads this table after its first screen
// (iconSet.ts); nothing the first screen draws imports it.
import type { FluentIcon } from "@fluentui/react-icons/headless";
import { Add20Regular } from "@fluentui/react-icons/headless/svg/add";
import { Alert20Regular } from "@fluentui/react-icons/headless/svg/alert";
import { ArrowCircleDown20Regular } from "@fluentui/react-icons/headless/svg/arrow-circle-down";
import { ArrowClockwise20Regular } from "@fluentui/react-icons/headless/svg/arrow-clockwise";
import { ArrowCounterclockwise20Regular } from "@fluentui/react-icons/headless/svg/arrow-counterclockwise";
import { ArrowDownload20Regular } from "@fluentui/react-icons/headless/svg/arrow-download";
import { ArrowExit20Regular } from "@fluentui/react-icons/headless/svg/arrow-exit";
import { ArrowLeft20Regular } from "@fluentui/react-icons/headless/svg/arrow-left";
import { ArrowRight20Regular } from "@fluentui/react-icons/headless/svg/arrow-right";
import { ArrowSort20Regular } from "@fluentui/react-icons/headless/svg/arrow-sort";
import { ArrowSync20Regular } from "@fluentui/react-icons/headless/svg/arrow-sync";
import { ArrowUndo20Regular } from "@fluentui/react-icons/headless/svg/arrow-undo";
import { ArrowUpRight20Regular } from "@fluentui/react-icons/headless/svg/arrow-up-right";
import { BookOpen20Regular } from "@fluentui/react-icons/headless/svg/book-open";
import { Bug20Regular } from "@fluentui/react-icons/headless/svg/bug";
import { CalendarAdd20Regular } from "@fluentui/react-icons/headless/svg/calendar-add";
import { CalendarClock20Regular } from "@fluentui/react-icons/headless/svg/calendar-clock";
import { CalendarLtr20Filled, CalendarLtr20Regular } from "@fluentui/react-icons/headless/svg/calendar-ltr";
import { ChatHelp20Regular } from "@fluentui/react-icons/headless/svg/chat-help";
import { ChatMultiple20Regular } from "@fluentui/react-icons/headless/svg/chat-multiple";
import { Checkmark20Regular } from "@fluentui/react-icons/headless/svg/checkmark";
import { CheckmarkCircle20Filled, CheckmarkCircle20Regular } from "@fluentui/react-icons/headless/svg/checkmark-circle";
import { CheckmarkStarburst20Regular } from "@fluentui/react-icons/headless/svg/checkmark-starburst";
import { ChevronDown20Regular } from "@fluentui/react-icons/headless/svg/chevron-down";
import { ChevronLeft20Regular } from "@fluentui/react-icons/headless/svg/chevron-left";
import { ChevronRight20Regular } from "@fluentui/react-icons/headless/svg/chevron-right";
import { ChevronUp20Regular } from "@fluentui/react-icons/headless/svg/chevron-up";
import { Circle20Regular } from "@fluentui/react-icons/headless/svg/circle";
import { CircleHalfFill20Regular } from "@fluentui/react-icons/headless/svg/circle-half-fill";
import { ClipboardPaste20Regular } from "@fluentui/react-icons/headless/svg/clipboard-paste";
import { Clock20Regular } from "@fluentui/react-icons/headless/svg/clock";
import { CloudOff20Regular } from "@fluentui/react-icons/headless/svg/cloud-off";
import { Copy20Regular } from "@fluentui/react-icons/headless/svg/copy";
import { DataBarVertical20Filled, DataBarVertical20Regular } from "@fluentui/react-icons/headless/svg/data-bar-vertical";
import { Delete20Regular } from "@fluentui/react-icons/headless/svg/delete";
import { Desktop20Regular } from "@fluentui/react-icons/headless/svg/desktop";
import { DeveloperBoard20Regular } from "@fluentui/react-icons/headless/svg/developer-board";
import { Dismiss20Regular } from "@fluentui/react-icons/headless/svg/dismiss";
import { DismissCircle20Filled } from "@fluentui/react-icons/headless/svg/dismiss-circle";
import { DocumentPdf20Regular } from "@fluentui/react-icons/headless/svg/document-pdf";
import { DrinkCoffee20Regular } from "@fluentui/react-icons/headless/svg/drink-coffee";
import { Drop20Regular } from "@fluentui/react-icons/headless/svg/drop";
import { Edit20Regular } from "@fluentui/react-icons/headless/svg/edit";
import { EmojiSmileSlight20Regular } from "@fluentui/react-icons/headless/svg/emoji-smile-slight";
import { ErrorCircle20Regular } from "@fluentui/react-icons/headless/svg/error-circle";
import { Eye20Regular } from "@fluentui/react-icons/headless/svg/eye";
import { EyeOff20Regular } from "@fluentui/react-icons/headless/svg/eye-off";
import { Fire20Regular } from "@fluentui/react-icons/headless/svg/fire";
import { Flash20Regular } from "@fluentui/react-icons/headless/svg/flash";
import { Globe20Regular } from "@fluentui/react-icons/headless/svg/globe";
import { HandRight20Regular } from "@fluentui/react-icons/headless/svg/hand-right";
import { Home20Filled, Home20Regular } from "@fluentui/react-icons/headless/svg/home";
import { HourglassHalf20Regular } from "@fluentui/react-icons/headless/svg/hourglass-half";
import { Image20Regular } from "@fluentui/react-icons/headless/svg/image";
import { ImageAdd20Regular } from "@fluentui/react-icons/headless/svg/image-add";
import { Info20Regular } from "@fluentui/react-icons/headless/svg/info";
import { Key20Regular } from "@fluentui/react-icons/headless/svg/key";
import { Keyboard20Regular } from "@fluentui/react-icons/headless/svg/keyboard";
import { Laptop20Regular } from "@fluentui/react-icons/headless/svg/laptop";
import { LeafTwo20Filled, LeafTwo20Regular } from "@fluentui/react-icons/headless/svg/leaf-two";
import { Lightbulb20Regular } from "@fluentui/react-icons/headless/svg/lightbulb";
import { Link20Regular } from "@fluentui/react-icons/headless/svg/link";
import { LockClosed20Regular } from "@fluentui/react-icons/headless/svg/lock-closed";
import { MailInbox20Regular } from "@fluentui/react-icons/headless/svg/mail-inbox";
import { MoreHorizontal20Regular } from "@fluentui/react-icons/headless/svg/more-horizontal";
import { Note20Filled, Note20Regular } from "@fluentui/react-icons/headless/svg/note";
import { NoteEdit20Regular } from "@fluentui/react-icons/headless/svg/note-edit";
import { Options20Regular } from "@fluentui/react-icons/headless/svg/options";
import { PanelLeft20Regular } from "@fluentui/react-icons/headless/svg/panel-left";
import { Pause20Filled } from "@fluentui/react-icons/headless/svg/pause";
import { PauseCircle20Regular } from "@fluentui/react-icons/headless/svg/pause-circle";
import { Person20Regular } from "@fluentui/react-icons/headless/svg/person";
import { PersonAvailable20Regular } from "@fluentui/react-icons/headless/svg/person-available";
import { PersonCircle20Regular } from "@fluentui/react-icons/headless/svg/person-circle";
import { PersonWalking20Regular } from "@fluentui/react-icons/headless/svg/person-walking";
import { Play20Filled } from "@fluentui/react-icons/headless/svg/play";
import { PlugConnected20Regular } from "@fluentui/react-icons/headless/svg/plug-connected";
import { PlugDisconnected20Regular } from "@fluentui/react-icons/headless/svg/plug-disconnected";
import { Power20Regular } from "@fluentui/react-icons/headless/svg/power";
import { Pulse20Regular } from "@fluentui/react-icons/headless/svg/pulse";
import { QuestionCircle20Regular } from "@fluentui/react-icons/headless/svg/question-circle";
import { Save20Regular } from "@fluentui/react-icons/headless/svg/save";
import { Search20Regular } from "@fluentui/react-icons/headless/svg/search";
import { Send20Regular } from "@fluentui/react-icons/headless/svg/send";
import { Settings20Filled, Settings20Regular } from "@fluentui/react-icons/headless/svg/settings";
import { Share20Regular } from "@fluentui/react-icons/headless/svg/share";
import { ShieldCheckmark20Regular } from "@fluentui/react-icons/headless/svg/shield-checkmark";
import { ShieldError20Regular } from "@fluentui/react-icons/headless/svg/shield-error";
import { Sparkle20Regular } from "@fluentui/react-icons/headless/svg/sparkle";
import { Speaker220Regular } from "@fluentui/react-icons/headless/svg/speaker";
import { Star20Filled, Star20Regular } from "@fluentui/react-icons/headless/svg/star";
import { Stop20Regular } from "@fluentui/react-icons/headless/svg/stop";
import { Tag20Regular } from "@fluentui/react-icons/headless/svg/tag";
import { Target20Regular } from "@fluentui/react-icons/headless/svg/target";
import { TaskListLtr20Filled, TaskListLtr20Regular } from "@fluentui/react-icons/headless/svg/task-list-ltr";
import { TextAlignCenter20Regular } from "@fluentui/react-icons/headless/svg/text-align-center";
import { TextAlignLeft20Regular } from "@fluentui/react-icons/headless/svg/text-align-left";
import { TextAlignRight20Regular } from "@fluentui/react-icons/headless/svg/text-align-right";
import { TextBulletListSquare20Regular } from "@fluentui/react-icons/headless/svg/text-bullet-list-square";
import { Timer20Filled, Timer20Regular } from "@fluentui/react-icons/headless/svg/timer";
import { Trophy20Regular } from "@fluentui/react-icons/headless/svg/trophy";
import { Warning20Regular } from "@fluentui/react-icons/headless/svg/warning";
import { WeatherMoon20Regular } from "@fluentui/react-icons/headless/svg/weather-moon";
import { WeatherSunny20Regular } from "@fluentui/react-icons/headless/svg/weather-sunny";
import { WifiOff20Regular } from "@fluentui/react-icons/headless/svg/wifi-off";
import { WindowConsole20Regular } from "@fluentui/react-icons/headless/svg/window-console";

export const KIT_ICONS = {
  add: Add20Regular,
  bell: Alert20Regular,
  download: ArrowCircleDown20Regular,
  refresh: ArrowClockwise20Regular,
  replay: ArrowCounterclockwise20Regular,
  quit: ArrowExit20Regular,
  back: ArrowLeft20Regular,
  forward: ArrowRight20Regular,
  sort: ArrowSort20Regular,
  sync: ArrowSync20Regular,
  undo: ArrowUndo20Regular,
  openExternal: ArrowUpRight20Regular,
  book: BookOpen20Regular,
  bug: Bug20Regular,
  calendarAdd: CalendarAdd20Regular,
  calendarClock: CalendarClock20Regular,
  calendar: CalendarLtr20Regular,
  calendarFilled: CalendarLtr20Filled,
  support: ChatHelp20Regular,
  chats: ChatMultiple20Regular,
  checkmark: Checkmark20Regular,
  checkCircleFilled: CheckmarkCircle20Filled,
  checkCircle: CheckmarkCircle20Regular,
  seal: CheckmarkStarburst20Regular,
  chevronDown: ChevronDown20Regular,
  chevronLeft: ChevronLeft20Regular,
  chevronRight: ChevronRight20Regular,
  chevronUp: ChevronUp20Regular,
  circle: Circle20Regular,
  appearance: CircleHalfFill20Regular,
  paste: ClipboardPaste20Regular,
  clock: Clock20Regular,
  copy: Copy20Regular,
  chart: DataBarVertical20Regular,
  chartFilled: DataBarVertical20Filled,
  trash: Delete20Regular,
  display: Desktop20Regular,
  cpu: DeveloperBoard20Regular,
  close: Dismiss20Regular,
  clearFilled: DismissCircle20Filled,
  pdf: DocumentPdf20Regular,
  cup: DrinkCoffee20Regular,
  drop: Drop20Regular,
  edit: Edit20Regular,
  smile: EmojiSmileSlight20Regular,
  errorCircle: ErrorCircle20Regular,
  eye: Eye20Regular,
  eyeOff: EyeOff20Regular,
  flame: Fire20Regular,
  bolt: Flash20Regular,
  globe: Globe20Regular,
  hand: HandRight20Regular,
  hourglass: HourglassHalf20Regular,
  home: Home20Regular,
  homeFilled: Home20Filled,
  image: Image20Regular,
  imageAdd: ImageAdd20Regular,
  info: Info20Regular,
  key: Key20Regular,
  keyboard: Keyboard20Regular,
  laptop: Laptop20Regular,
  leaf: LeafTwo20Regular,
  leafFilled: LeafTwo20Filled,
  idea: Lightbulb20Regular,
  link: Link20Regular,
  lock: LockClosed20Regular,
  tray: MailInbox20Regular,
  more: MoreHorizontal20Regular,
  note: Note20Regular,
  noteFilled: Note20Filled,
  compose: NoteEdit20Regular,
  sliders: Options20Regular,
  sidebar: PanelLeft20Regular,
  pause: Pause20Filled,
  pauseCircle: PauseCircle20Regular,
  person: Person20Regular,
  personCheck: PersonAvailable20Regular,
  personCircle: PersonCircle20Regular,
  walk: PersonWalking20Regular,
  play: Play20Filled,
  cable: PlugConnected20Regular,
  cableOff: PlugDisconnected20Regular,
  power: Power20Regular,
  pulse: Pulse20Regular,
  question: QuestionCircle20Regular,
  save: Save20Regular,
  search: Search20Regular,
  send: Send20Regular,
  settings: Settings20Regular,
  settingsFilled: Settings20Filled,
  shield: ShieldCheckmark20Regular,
  shieldError: ShieldError20Regular,
  sparkle: Sparkle20Regular,
  speaker: Speaker220Regular,
  star: Star20Regular,
  starFilled: Star20Filled,
  stop: Stop20Regular,
  tag: Tag20Regular,
  target: Target20Regular,
  tasks: TaskListLtr20Regular,
  tasksFilled: TaskListLtr20Filled,
  alignCenter: TextAlignCenter20Regular,
  alignLeft: TextAlignLeft20Regular,
  alignRight: TextAlignRight20Regular,
  notesList: TextBulletListSquare20Regular,
  timer: Timer20Regular,
  timerFilled: Timer20Filled,
  trophy: Trophy20Regular,
  warning: Warning20Regular,
  moon: WeatherMoon20Regular,
  sun: WeatherSunny20Regular,
  wifiOff: WifiOff20Regular,
  terminal: WindowConsole20Regular,
  share: Share20Regular,
  save2: ArrowDownload20Regular,
  cloudOff: CloudOff20Regular,
  error: ErrorCircle20Regular,
  pending: Clock20Regular,
} satisfies Record<string, FluentIcon>;

export type KitIconName = keyof typeof KIT_ICONS;

export function isKitIconName(name: string): name is KitIconName {
  return Object.prototype.hasOwnProperty.call(KIT_ICONS, name);
}
