// The web score control's interface: <corvantide-score file="song.sfd">.
// Properties, methods and events carry the names of the control's dispatch
// interfaces; a page's <object> tag with the control's class identifier and
// a "FileName" parameter (and an "AllowedOrigins" one for the attribute
// "allowed-origins") becomes such an element:
//   <object classid="clsid:6F3C1E52-8A4B-4D2E-9C71-3B5A0E2F4D18" width="706" height="480">
//     <param name="FileName" value="song.sfd"></object>
// The element keeps the tag's id, class, style, title, data- and aria-
// attributes; listeners added to the tag itself are not carried over: add
// them to the element (by its id) once the document has loaded.
// Attributes: "file" (or "filename"), "allowed-origins", "max-bytes" and
// "partial-scores" (below).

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
  // A click or a tap on the score, not on its toolbar, scroll bars or menus, nor a long press.
  OnClick: CustomEvent<{}>;
  OnCreate: CustomEvent<{}>;
  OnDblClick: CustomEvent<{}>;
  OnDestroy: CustomEvent<{}>;
  OnDeactivate: CustomEvent<{}>;
  // The key goes out by reference: the value a listener leaves becomes the key (0 drops it).
  OnKeyPress: CustomEvent<{ Key: number }>;
  OnPaint: CustomEvent<{}>;
  // A score was shown, or could not be (the shown score stays). Each load
  // ends in one of the two, also one that a later load superseded ("error").
  // While it loads, the view says so ("Loading song.sfd… 12 KB"); when no
  // score is shown yet, it shows the error's message, and Play is off. A
  // download that brings no byte for 30 s ends in an error naming its server.
  load: CustomEvent<{ FileName: string; Title: string }>;
  error: CustomEvent<{ FileName: string; message: string }>;
  // A MusicXML file that is not well-formed is refused ("error", naming its
  // first problems), unless the element has the "partial-scores" attribute:
  // then it opens as far as it can be read, and this event, fired before
  // "load", carries the problems.
  warning: CustomEvent<{ FileName: string; message: string }>;
  // A score arriving ("download", total 0 when the server does not say),
  // then being read ("read": loaded 0 as it begins, the file's size once the
  // engine has it; a large MIDI or MusicXML file is read in a worker
  // meanwhile, and the page goes on).
  progress: CustomEvent<{ FileName: string; phase: 'download' | 'read'; loaded: number; total: number }>;
  // A print job has ended (or a load ended it); Print works again. The
  // pages are drawn one at a time, the page running between them, while the
  // view says "Preparing page n of N"; then the browser's print shows them.
  printed: CustomEvent<{}>;
}

// Input: a plain wheel turn scrolls the view and, once the view is at its
// end, the page; with Ctrl it zooms. The ContextMenu key and Shift+F10 open
// the context menu (as a right click or a long press of a finger does); in it
// Up and Down choose an item, Right and Enter open a sub-menu, Left and
// Escape close one, Enter and Space run the item. A one-finger drag pans the
// view and, once the view is at its end that way, scrolls the page (the
// nearest box that scrolls); the browser's pinch zoom stays.
export interface CorvantideScoreElement extends HTMLElement {
  Visible: boolean;
  // Kept for compatibility only: stored and read back, no effect in a page.
  AutoScroll: boolean;
  // The control takes the size of one page of the score at its zoom, with its scroll bars.
  AutoSize: boolean;
  AxBorderStyle: TxActiveFormBorderStyle;
  // The control's accessible name (its aria-label).
  Caption: string;
  Color: number; // OLE_COLOR: red in the low byte
  // The font of the control's menus, toolbar and page chooser (Size in points).
  Font: CorvantideFont;
  // Off: Ctrl+Space and Ctrl with the keypad's + and - do nothing, and reach the browser.
  KeyPreview: boolean;
  // Kept for compatibility only: stored and read back, no effect in a page.
  PixelsPerInch: number;
  // poNone and poProportional print each page at its size on a sheet of that
  // size; poPrintToFit fits the pages to the sheets the reader chooses.
  PrintScale: TxPrintScale;
  // Kept for compatibility only: stored and read back, no effect in a page.
  Scaled: boolean;
  readonly Active: boolean;
  // Kept for compatibility only: stored and read back, no effect in a page.
  DropTarget: boolean;
  // Kept for compatibility only: stored and read back, no effect in a page.
  HelpFile: string;
  // Kept for compatibility only: stored and read back, no effect in a page.
  DoubleBuffered: boolean;
  readonly AlignDisabled: boolean;
  readonly VisibleDockClientCount: number;
  // Off: the view, the toolbar, the menus and the methods take no input.
  Enabled: boolean;
  // The pointer over the view where the view shows its default one (crHandPoint -21 ...).
  Cursor: number;
  // Kept for compatibility only: stored and read back, no effect in a page.
  HelpType: TxHelpType;
  // Kept for compatibility only: stored and read back, no effect in a page.
  HelpKeyword: string;
  // An http(s) address relative to the page, or of an origin listed in the
  // element's "allowed-origins" attribute (space-separated origins, each as
  // the address bar shows it: scheme, host and port in any case, a trailing
  // slash or path ignored; a word that is no origin is named in the message
  // of a score refused for its origin), whose
  // server must also send CORS headers (Access-Control-Allow-Origin naming
  // the page's origin, or *) for the page to read it; a redirect may lead
  // only to such an origin. Reads back the address of the
  // score shown. A score larger than the element's "max-bytes" attribute
  // (default 32 MB), or whose first bytes are not of the kind its extension
  // names, is refused; so is a MusicXML document without a part.
  FileName: string;
  // The "max-bytes" attribute, or its default.
  readonly maxBytes: number;

  // Resolves when the score is shown; rejects (and fires "error") when it
  // cannot be, keeping the score shown before. Made before the control has
  // started (while it starts, or on an element not in the page), the address
  // is the pending one: the latest wins, and the promise settles with the
  // load made once the control has started; an earlier pending one, never
  // begun, rejects as superseded without an "error" event. Without a
  // pending one the control starts with its "file" attribute.
  // A large MIDI or MusicXML file is read in a worker; here its first page
  // is laid out and shown, and the other pages are laid out in slices of
  // about 30 ms, the page running between them (a later load ends them). It
  // resolves, and "load" fires, once every page is laid out; meanwhile the
  // page count, a command, a click or a key, Print and Play lay out the
  // rest at once.
  load(address: string): Promise<void>;
  // Resolves when the control has started, rejects when it could not start.
  // One promise a start: read on an element not in the page, it waits for
  // the element to be put in one; an element that leaves the page for good
  // gets a new one. It never counts as an unhandled rejection.
  readonly ready: Promise<void>;
  // Plays through the chosen device of the context menu: the built-in
  // synthesizer (the first, needing no permission), which starts playing once
  // it has loaded, or a MIDI output of the browser. The browser is asked for
  // its MIDI outputs only when the reader chooses the menu's MIDI item or
  // plays with it chosen (or without asking, when it has granted them already).
  Play(): void;
  Stop(): void;
  // One job at a time; see the "printed" event.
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
  // The file name of the score shown, without its extension ("song" for
  // .../song.sfd), not a title the score holds; the print job's title.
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
