// The web score control's interface: <corvantide-score file="song.sfd">.
// Properties, methods and events carry the names of the control's dispatch
// interfaces; a page's <object> tag with the control's class identifier and
// a "FileName" parameter becomes such an element.

export type TxActiveFormBorderStyle = 0 | 1 | 2 | 3; // afbNone, afbSingle, afbSunken, afbRaised
export type TxPrintScale = 0 | 1 | 2; // poNone, poProportional, poPrintToFit
export type TxMouseButton = 0 | 1 | 2; // mbLeft, mbRight, mbMiddle
export type TxHelpType = 0 | 1; // htKeyword, htContext

export interface CorvantideFont {
  Name: string;
  Size: number;
}

export interface CorvantideScoreEvents {
  OnActivate: CustomEvent<{}>;
  OnClick: CustomEvent<{}>;
  OnCreate: CustomEvent<{}>;
  OnDblClick: CustomEvent<{}>;
  OnDestroy: CustomEvent<{}>;
  OnDeactivate: CustomEvent<{}>;
  // The key goes out by reference: the value a listener leaves becomes the key (0 drops it).
  OnKeyPress: CustomEvent<{ Key: number }>;
  OnPaint: CustomEvent<{}>;
  // A score was shown, or could not be (the shown score stays).
  load: CustomEvent<{ FileName: string; Title: string }>;
  error: CustomEvent<{ FileName: string; message: string }>;
}

export interface CorvantideScoreElement extends HTMLElement {
  Visible: boolean;
  AutoScroll: boolean;
  AutoSize: boolean;
  AxBorderStyle: TxActiveFormBorderStyle;
  Caption: string;
  Color: number; // OLE_COLOR: red in the low byte
  Font: CorvantideFont;
  KeyPreview: boolean;
  PixelsPerInch: number;
  PrintScale: TxPrintScale;
  Scaled: boolean;
  readonly Active: boolean;
  DropTarget: boolean;
  HelpFile: string;
  DoubleBuffered: boolean;
  readonly AlignDisabled: boolean;
  readonly VisibleDockClientCount: number;
  Enabled: boolean;
  Cursor: number;
  HelpType: TxHelpType;
  HelpKeyword: string;
  // An http(s) address relative to the page, or of an origin listed in the
  // element's "allowed-origins" attribute (space-separated origins).
  FileName: string;

  // Resolves when the score is shown; rejects (and fires "error") when it
  // cannot be, keeping the score shown before.
  load(address: string): Promise<void>;
  readonly ready: Promise<void>;
  // Plays through the chosen device of the context menu: a MIDI output of the
  // browser, or the built-in synthesizer, which starts playing once it has loaded.
  Play(): void;
  Stop(): void;
  Print(): void;
  GotoBegin(): void;
  GotoEnd(): void;
  ZoomIn(): void;
  ZoomOut(): void;
  // Runs a command of the context menu by its item's name ("MIScale50", "MIDeutsch" ...).
  Command(name: string): boolean;
  readonly Zoom: number;
  readonly Playing: boolean;
  readonly PageCount: number;
  readonly Title: string;
  readonly Language: string;

  addEventListener<K extends keyof CorvantideScoreEvents>(
    type: K, listener: (this: CorvantideScoreElement, ev: CorvantideScoreEvents[K]) => any,
    options?: boolean | AddEventListenerOptions): void;
  addEventListener(type: string, listener: EventListenerOrEventListenerObject,
    options?: boolean | AddEventListenerOptions): void;
}

declare global {
  interface HTMLElementTagNameMap {
    'corvantide-score': CorvantideScoreElement;
  }
  interface Window {
    // The class identifier published pages name the control by.
    CorvantideScoreClassId: string;
  }
}
