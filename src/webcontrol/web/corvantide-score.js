// The web score control as a custom element: <corvantide-score file="song.sfd">.
// It loads the engine (corvantideweb.js and .wasm beside this script) and the
// bundled fonts once per page, shows, plays and prints the score, and turns
// the object tags that published pages carry into elements.
(function () {
  'use strict';
  // The control's class identifier, as published pages name it.
  const CLASS_ID = '6F3C1E52-8A4B-4D2E-9C71-3B5A0E2F4D18';
  const script = document.currentScript;
  const base = new URL('.', script ? script.src : location.href);
  const FONTS = [
    ['Brevant Symbols', 'BrevantSymbols.ttf', false, false],
    ['Brevant Jass Symbols', 'BrevantJassSymbols.ttf', false, false],
    ['Liberation Sans', 'LiberationSans-Regular.ttf', false, false],
    ['Liberation Sans', 'LiberationSans-Bold.ttf', true, false],
    ['Liberation Sans', 'LiberationSans-Italic.ttf', false, true],
    ['Liberation Sans', 'LiberationSans-BoldItalic.ttf', true, true],
    ['Liberation Serif', 'LiberationSerif-Regular.ttf', false, false],
    ['Liberation Serif', 'LiberationSerif-Bold.ttf', true, false],
    ['Liberation Serif', 'LiberationSerif-Italic.ttf', false, true],
    ['Liberation Serif', 'LiberationSerif-BoldItalic.ttf', true, true],
  ];
  // The about box's names and addresses.
  const ABOUT = {
    makers: 'The Corvantide developers', company: 'Corvantide Music Software, 2026',
    site: 'https://corvantide.org/', edition: 'https://corvantide.org/brevant/',
    support: 'support@corvantide.org', sales: 'sales@corvantide.org',
  };
  const SHIFT = 1, ALT = 2, CTRL = 4, LEFT = 8, RIGHT = 16, MIDDLE = 32, DOUBLE = 64;
  const CURSORS = { 0: 'default', [-21]: 'pointer', [-22]: 'move', [-4]: 'crosshair', [-5]: 'text', [-11]: 'wait' };

  // The canvases, hosts and scales the engine's drawing reaches by number.
  const registry = {
    contexts: new Map(), scales: new Map(), hosts: new Map(), patterns: new Map(), next: 1,
    context(id) { return this.contexts.get(id) || null; },
    scale(id) { return this.scales.get(id) || 1; },
    host(id) { return this.hosts.get(id); },
    add(ctx, scale) {
      const id = this.next++;
      this.contexts.set(id, ctx);
      this.scales.set(id, scale);
      return id;
    },
    remove(id) { this.contexts.delete(id); this.scales.delete(id); this.hosts.delete(id); },
    prepare(ctx, id, s) {
      const k = this.scale(id);
      ctx.setTransform(k, 0, 0, k, 0, 0);
      if (s[2]) {
        ctx.beginPath();
        ctx.rect(s[3], s[4], s[5] - s[3], s[6] - s[4]);
        ctx.clip();
      }
      ctx.translate(s[0], s[1]);
      // The XOR pen: difference undoes itself for the view's black, white and yellow marks.
      ctx.globalCompositeOperation = s[10] == 14 ? 'difference' : 'source-over';
    },
    color(c) {
      const rgb = ((c & 0xff) << 16) | (c & 0xff00) | ((c >> 16) & 0xff);
      return '#' + rgb.toString(16).padStart(6, '0');
    },
    brushStyle(ctx, color, style) {
      if (style == 0) return this.color(color);
      const key = color + ':' + style;
      if (!this.patterns.has(key)) {
        const c = document.createElement('canvas');
        c.width = c.height = 8;
        const g = c.getContext('2d');
        g.strokeStyle = this.color(color);
        g.beginPath();
        const lines = {
          2: [[0, 3.5, 8, 3.5]], 3: [[3.5, 0, 3.5, 8]], 4: [[0, 0, 8, 8]], 5: [[0, 8, 8, 0]],
          6: [[0, 3.5, 8, 3.5], [3.5, 0, 3.5, 8]], 7: [[0, 0, 8, 8], [0, 8, 8, 0]],
        }[style] || [];
        for (const [a, b, x, y] of lines) { g.moveTo(a, b); g.lineTo(x, y); }
        g.stroke();
        this.patterns.set(key, c);
      }
      return ctx.createPattern(this.patterns.get(key), 'repeat');
    },
    dashes(style, w) {
      const d = { 1: [18, 6], 2: [3, 3], 3: [9, 6, 3, 6], 4: [9, 3, 3, 3, 3, 3] }[style];
      return d ? d.map((v) => v * Math.max(1, w / 2)) : [];
    },
    // Pictures of scores, decoded by the browser once per page, known by their
    // bytes' hash and length. The first drawing hands the bytes over and finds
    // nothing yet (missed); every control repaints when a picture is decoded.
    pictures: new Map(), missed: false,
    picture(key, size, bytes) {
      const id = key + ':' + size;
      let p = this.pictures.get(id);
      if (!p) {
        p = { image: null, pending: null };
        this.pictures.set(id, p);
        p.pending = createImageBitmap(new Blob([bytes()]))
          .then((image) => { p.image = image; }, () => {})
          .then(() => {
            p.pending = null;
            for (const host of this.hosts.values()) host.repaint();
          });
      }
      if (!p.image && p.pending) this.missed = true;
      return p.image;
    },
    decoding() {
      return Array.from(this.pictures.values(), (p) => p.pending).filter(Boolean);
    },
  };

  function loadScript(file) {
    return new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = new URL(file, base).href;
      s.onload = () => resolve();
      s.onerror = () => reject(new Error(file + ' could not be loaded.'));
      document.head.appendChild(s);
    });
  }

  // The built-in synthesizer, an output beside the browser's MIDI outputs:
  // FluidSynth compiled to WebAssembly with the General MIDI SoundFont of the
  // desktop program. It loads the first time it is opened; messages sound at
  // their times, placed to the sample in the blocks it renders.
  const synthesizer = {
    name: 'Built-in synthesizer',
    context: null, synth: null, loading: null, queue: [], applied: 0, peak: 0, users: 0, idle: 0,
    get ready() { return !!this.synth; },
    load() {
      if (this.loading) return this.loading;
      // Made while the user's click or key is being handled, so that it may sound.
      if (!this.context) this.context = new (window.AudioContext || window.webkitAudioContext)();
      this.loading = (async () => {
        if (!window.JSSynth) {
          await loadScript('synth/libfluidsynth-2.4.6.js');
          await loadScript('synth/js-synthesizer.min.js');
        }
        await JSSynth.waitForReady();
        const synth = new JSSynth.Synthesizer();
        synth.init(this.context.sampleRate, { initialGain: 0.6 });
        try {
          const response = await fetch(new URL('synth/TimGM6mb.sf2', base).href);
          if (!response.ok) throw new Error('The SoundFont could not be loaded.');
          await synth.loadSFont(await response.arrayBuffer());
        } catch (e) {
          synth.close();
          throw e;
        }
        const node = this.context.createScriptProcessor(1024, 0, 2);
        node.onaudioprocess = (e) => this.render(e);
        node.connect(this.context.destination);
        this.node = node;
        this.synth = synth;
      })();
      this.loading.catch(() => { this.loading = null; });
      return this.loading;
    },
    // Open while a control plays through it; a second after the last one
    // closed it, the audio stops running.
    open() {
      ++this.users;
      clearTimeout(this.idle);
      if (this.context && this.context.state === 'suspended') this.context.resume().catch(() => {});
      return Promise.resolve(this);
    },
    close() {
      this.users = Math.max(this.users - 1, 0);
      clearTimeout(this.idle);
      if (!this.users) {
        this.idle = setTimeout(() => {
          if (!this.users && this.context) this.context.suspend().catch(() => {});
        }, 1000);
      }
    },
    // time: the page's clock (performance.now()); none sounds at once.
    send(data, time) {
      const m = { bytes: Uint8Array.from(data), time: time || 0 };
      let i = this.queue.length;
      while (i > 0 && this.queue[i - 1].time > m.time) --i;
      this.queue.splice(i, 0, m);
    },
    clear() { this.queue.length = 0; },
    // The context's time of a time on the page's clock.
    contextTime(time) {
      const t = this.context.getOutputTimestamp ? this.context.getOutputTimestamp() : {};
      if (t.performanceTime) return t.contextTime + (time - t.performanceTime) / 1000;
      return this.context.currentTime + (time - performance.now()) / 1000;
    },
    render(e) {
      const out = e.outputBuffer;
      const left = out.getChannelData(0), right = out.getChannelData(1);
      const frames = out.length, rate = this.context.sampleRate;
      let at = 0;
      while (this.queue.length) {
        const m = this.queue[0];
        const frame = m.time ? Math.round((this.contextTime(m.time) - e.playbackTime) * rate) : 0;
        if (frame >= frames) break;
        if (frame > at) {
          this.synth.render([left.subarray(at, frame), right.subarray(at, frame)]);
          at = frame;
        }
        this.queue.shift();
        this.apply(m.bytes);
      }
      if (at < frames) this.synth.render([left.subarray(at), right.subarray(at)]);
      for (let i = 0; i < frames; i += 16) this.peak = Math.max(this.peak, Math.abs(left[i]), Math.abs(right[i]));
    },
    apply(b) {
      const s = this.synth, channel = b[0] & 15;
      ++this.applied;
      switch (b[0] & 0xF0) {
      case 0x80: s.midiNoteOff(channel, b[1]); break;
      case 0x90: if (b[2]) s.midiNoteOn(channel, b[1], b[2]); else s.midiNoteOff(channel, b[1]); break;
      case 0xA0: s.midiKeyPressure(channel, b[1], b[2]); break;
      case 0xB0: s.midiControl(channel, b[1], b[2]); break;
      case 0xC0: s.midiProgramChange(channel, b[1]); break;
      case 0xD0: s.midiChannelPressure(channel, b[1]); break;
      case 0xE0: s.midiPitchBend(channel, b[1] | (b[2] << 7)); break;
      case 0xF0:
        // A system-exclusive message without its framing bytes.
        if (b[0] === 0xF0) s.midiSysEx(b.subarray(1, b[b.length - 1] === 0xF7 ? b.length - 1 : b.length));
        break;
      }
    },
  };

  let engine = null;
  function loadEngine() {
    if (engine) return engine;
    engine = (window.CorvantideWeb ? Promise.resolve()
      : loadScript('corvantideweb.js').catch(() => { throw new Error('The score engine could not be loaded.'); }))
      .then(() => window.CorvantideWeb({ locateFile: (p) => new URL(p, base).href }))
      .then(async (Module) => {
        Module.cvCanvas = registry;
        // The bundled fonts: shown through @font-face, measured by the engine.
        await Promise.all(FONTS.map(async ([family, file, bold, italic]) => {
          const response = await fetch(new URL('fonts/' + file, base).href);
          if (!response.ok) throw new Error('The font ' + file + ' could not be loaded.');
          const bytes = await response.arrayBuffer();
          const face = new FontFace(family, bytes, { weight: bold ? 'bold' : 'normal', style: italic ? 'italic' : 'normal' });
          await face.load();
          document.fonts.add(face);
          Module.addFont(family, bold, italic, new Uint8Array(bytes));
        }));
        return Module;
      });
    return engine;
  }

  async function midiOutputs() {
    if (!navigator.requestMIDIAccess) return [];
    try {
      const access = await navigator.requestMIDIAccess({ sysex: false });
      return Array.from(access.outputs.values());
    } catch (e) {
      return [];
    }
  }

  // Only http and https addresses, relative to the page or of an origin the
  // page allows; nothing local and no other scheme.
  function resolveAddress(value, allowed) {
    let url;
    try {
      url = new URL(String(value).trim(), document.baseURI);
    } catch (e) {
      throw new Error('"' + value + '" is no address.');
    }
    if (url.protocol !== 'http:' && url.protocol !== 'https:')
      throw new Error('Only http and https addresses can be loaded, not "' + url.protocol + '".');
    if (url.origin !== location.origin && !allowed.includes(url.origin))
      throw new Error('The page does not allow scores from ' + url.origin + '.');
    return url;
  }

  const STYLE = `
    :host { display: inline-block; position: relative; width: 706px; height: 480px; outline: none;
            font: 11px "Liberation Sans", sans-serif; background: #fff; overflow: hidden; }
    canvas { position: absolute; left: 0; top: 0; }
    .bar { position: absolute; background: #e8e8e8; }
    .thumb { position: absolute; background: #b4b4b4; border-radius: 2px; }
    .tools { position: absolute; left: 109px; display: flex; }
    .tools button { width: 17px; height: 17px; padding: 0; border: 1px solid #999; background: #f0f0f0;
                    font-size: 9px; line-height: 13px; cursor: default; }
    .tools button:disabled { color: #aaa; }
    .menu { position: absolute; background: #CEBABB; border: 1px solid #7a6a6b; padding: 2px 0; min-width: 150px;
            z-index: 10; box-shadow: 2px 2px 4px rgba(0,0,0,.3); }
    .row { padding: 2px 18px; white-space: nowrap; position: relative; }
    .row.item:hover { background: #7a6a6b; color: #fff; }
    .row.heading { color: navy; font-weight: bold; padding-left: 4px; }
    .row.disabled { color: #888; }
    .row.checked::before { content: '\\2713'; position: absolute; left: 4px; }
    .row span.key { float: right; margin-left: 16px; }
    .row.sub::after { content: '\\25B8'; position: absolute; right: 4px; }
    .pages { position: fixed; box-sizing: border-box; background: #fff; border: 1px solid #808080; z-index: 10;
             overflow-y: auto; overflow-x: hidden; outline: none; }
    .pages .panel { position: relative; margin: 1px; }
    .pages button { position: absolute; width: 24px; height: 16px; padding: 0; margin: 0; border: 1px solid #000;
                    background: #fff; color: #000; font: 11px "Liberation Sans Narrow", "Arial Narrow", "Liberation Sans",
                    sans-serif; font-stretch: condensed; line-height: 14px; cursor: default; }
    .pages button:hover { background: #e8e8e8; }
    .pages button.down { background: #c0c0c0; box-shadow: inset 1px 1px 0 #606060; }
    .shade { position: fixed; inset: 0; z-index: 20; }
    .about { position: fixed; left: 50%; top: 50%; width: 374px; height: 179px; margin: -90px 0 0 -187px;
             background: #E4E4E4; font: 11px "Liberation Sans", sans-serif; outline: none; }
    .about .frame { position: absolute; inset: 5px; border: 1px solid #999; }
    .about .l { position: absolute; font-weight: bold; }
    .about .link { text-decoration: underline; cursor: pointer; }
    .about button { position: absolute; right: 10px; bottom: 10px; }
  `;

  class CorvantideScore extends HTMLElement {
    static get observedAttributes() { return ['file', 'filename']; }

    constructor() {
      super();
      this._props = {
        Visible: true, AutoScroll: false, AutoSize: false, AxBorderStyle: 0, Caption: 'CorvantideWeb (4.0)',
        Color: 0xFFFFFF, Font: { Name: 'MS Sans Serif', Size: 8 }, KeyPreview: true, PixelsPerInch: 96,
        PrintScale: 1, Scaled: true, DropTarget: false, HelpFile: '', DoubleBuffered: false, Enabled: true,
        Cursor: 0, HelpType: 0, HelpKeyword: '',
      };
      this._fileName = '';
      this._ready = null;
      this.attachShadow({ mode: 'open' });
    }

    connectedCallback() {
      if (this._ready) return;
      if (!this.hasAttribute('tabindex')) this.tabIndex = 0;
      const root = this.shadowRoot;
      root.innerHTML = `<style>${STYLE}</style><canvas></canvas><div class="bar h"><div class="thumb"></div></div>` +
        `<div class="bar v"><div class="thumb"></div></div><div class="tools"><button class="play">&#9654;</button>` +
        `<button class="stop">&#9632;</button></div>`;
      this._canvas = root.querySelector('canvas');
      this._ready = this._start().catch((e) => {
        this._fail(e);
        throw e;
      });
      // The score named before the control was ready, or by the attribute.
      this._ready.then(() => {
        const initial = this._pending !== undefined ? this._pending : this.getAttribute('file') || this.getAttribute('filename');
        this._pending = undefined;
        if (initial) this.load(initial).catch(() => {});
      }, () => {});
    }

    disconnectedCallback() {
      if (!this._control) return;
      clearInterval(this._timer);
      this._timer = 0;
      this._fire('OnDestroy');
      this._control.delete();
      registry.remove(this._id);
      this._control = null;
      this._ready = null;
    }

    attributeChangedCallback(name, old, value) {
      if (value !== null && value !== old) this.FileName = value;
    }

    async _start() {
      const Module = await loadEngine();
      // The browser's MIDI outputs come first when it grants them; the
      // built-in synthesizer is always there.
      this._outputs = [synthesizer];
      const scale = window.devicePixelRatio || 1;
      const ctx = this._canvas.getContext('2d');
      this._id = registry.add(ctx, scale);
      registry.hosts.set(this._id, this._host());
      this._sizeCanvas();
      this._control = new Module.ScoreControl(this._id, this._width, this._height);
      this._clock = performance.now() - this._control.now();
      this._control.start(synthesizer.name, (navigator.languages || []).join(','));
      // The browser may ask its user first: the score shows meanwhile, silent.
      this._midi = midiOutputs().then((outputs) => {
        if (!this._control || !outputs.length) return;
        this._outputs = outputs.concat([synthesizer]);
        this._control.setOutputs(this._outputs.map((o) => o.name || 'MIDI output').join('\n'));
        this._updateTools();
      });
      this._wire();
      new ResizeObserver(() => this._resized()).observe(this);
      this._control.paintAll();
      this._updateTools();
      this._fire('OnCreate');
    }

    _sizeCanvas() {
      const scale = registry.scale(this._id);
      this._width = Math.max(1, this.clientWidth || 706);
      this._height = Math.max(1, this.clientHeight || 480);
      this._canvas.width = Math.round(this._width * scale);
      this._canvas.height = Math.round(this._height * scale);
      this._canvas.style.width = this._width + 'px';
      this._canvas.style.height = this._height + 'px';
      this.shadowRoot.querySelector('.tools').style.top = (this._height - 17) + 'px';
    }

    _resized() {
      if (!this._control) return;
      const w = this.clientWidth, h = this.clientHeight;
      if (w === this._width && h === this._height) return;
      this._sizeCanvas();
      this._control.resize(this._width, this._height);
      this._control.paintAll();
    }

    // The engine's window services for this element.
    _host() {
      const self = this;
      return {
        invalidate() {
          if (self._frame) return;
          self._frame = requestAnimationFrame(() => {
            self._frame = 0;
            if (!self._control) return;
            self._control.paint();
            self._fire('OnPaint');
          });
        },
        repaint() {
          if (!self._control) return;
          self._control.paintAll();
          self._fire('OnPaint');
        },
        posted() {
          setTimeout(() => {
            if (!self._control) return;
            self._control.processPosted();
            self._updateTools();
          }, 0);
        },
        focus() { self.focus(); },
        cursor(shape) { self._canvas.style.cursor = CURSORS[shape] || 'default'; },
        bar(vertical, max, page, position, visible, left, top, width, height) {
          self._bar(vertical, { max, page, position, visible, left, top, width, height });
        },
        message(text) { console.warn(text); },
        call(what, x, y) {
          if (what === 'popupMenu') self._popupMenu(x, y);
          else if (what === 'choosePage') self._choosePage();
          else if (what === 'about') self._about();
        },
        midiOpen(index) {
          const port = self._outputs[index];
          if (!port) return false;
          if (port === synthesizer && !synthesizer.ready) {
            // Not open until it has loaded; then Play runs again.
            synthesizer.load().then(() => {
              if (self._control && self._outputs[index] === synthesizer && !self._control.playing()) self.Play();
            }, (e) => console.warn(e.message));
            return false;
          }
          if (port.open) port.open().catch(() => {});
          return true;
        },
        midiClose(index) {
          const port = self._outputs[index];
          if (!port) return;
          // What is queued for later is dropped, and every sounding note ends.
          if (port.clear) port.clear();
          for (let c = 0; c < 16; ++c) port.send([0xB0 | c, 123, 0]);
          if (port === synthesizer) synthesizer.close();
        },
        midiSend(index, bytes, time) {
          const port = self._outputs[index];
          if (!port) return;
          if (time > 0) port.send(Array.from(bytes), time + self._clock);
          else port.send(Array.from(bytes));
        },
        printBegin(width, height) { return self._printPage(width, height, true); },
        printPage(width, height) { return self._printPage(width, height, false); },
        printEnd() { self._printEnd(); },
      };
    }

    _wire() {
      const c = this._canvas;
      const shift = (e, extra) => (e.shiftKey ? SHIFT : 0) | (e.altKey ? ALT : 0) | (e.ctrlKey || e.metaKey ? CTRL : 0) |
        ((e.buttons & 1) ? LEFT : 0) | ((e.buttons & 2) ? RIGHT : 0) | ((e.buttons & 4) ? MIDDLE : 0) | (extra || 0);
      const button = (b) => (b === 2 ? 1 : b === 1 ? 2 : 0);
      const point = (e) => {
        const r = c.getBoundingClientRect();
        return [Math.round(e.clientX - r.left), Math.round(e.clientY - r.top)];
      };
      c.addEventListener('pointerdown', (e) => {
        if (!this.Enabled) return;
        this._closePopups();
        c.setPointerCapture(e.pointerId);
        const [x, y] = point(e);
        this._control.mouseDown(button(e.button), shift(e, e.detail === 2 ? DOUBLE : 0), x, y);
        this._afterInput();
      });
      c.addEventListener('pointermove', (e) => {
        if (!this.Enabled) return;
        const [x, y] = point(e);
        this._control.mouseMove(shift(e), x, y);
      });
      c.addEventListener('pointerup', (e) => {
        if (!this.Enabled) return;
        const [x, y] = point(e);
        this._control.mouseUp(button(e.button), shift(e), x, y);
        this._afterInput();
      });
      c.addEventListener('contextmenu', (e) => e.preventDefault());
      c.addEventListener('wheel', (e) => {
        if (!this.Enabled) return;
        const [x, y] = point(e);
        if (this._control.wheel(shift(e), e.deltaY < 0 ? 120 : -120, x, y)) e.preventDefault();
      }, { passive: false });
      this.addEventListener('click', () => this._fire('OnClick'));
      this.addEventListener('dblclick', () => this._fire('OnDblClick'));
      this.addEventListener('focus', () => { this._control.focus(true); this._fire('OnActivate'); });
      this.addEventListener('blur', () => { this._control.focus(false); this._fire('OnDeactivate'); });
      this.addEventListener('keydown', (e) => {
        if (!this.Enabled || !this._control) return;
        const s = (e.shiftKey ? SHIFT : 0) | (e.altKey ? ALT : 0) | (e.ctrlKey || e.metaKey ? CTRL : 0);
        const key = e.keyCode;
        const navigation = key >= 33 && key <= 40;
        if (navigation || (s & CTRL) || key === 32) e.preventDefault();
        this._control.keyDown(key, s);
        this._afterInput();
      });
      this.addEventListener('keypress', (e) => {
        if (!this.Enabled || !this._control) return;
        const detail = { Key: e.charCode & 0xFFFF };
        this._fire('OnKeyPress', detail);
        if (detail.Key) this._control.keyPress(detail.Key & 0xFFFF);
      });
      const tools = this.shadowRoot.querySelector('.tools');
      tools.querySelector('.play').addEventListener('click', () => this.Play());
      tools.querySelector('.stop').addEventListener('click', () => this.Stop());
      this.shadowRoot.querySelectorAll('.bar').forEach((bar) => this._wireBar(bar));
    }

    _afterInput() {
      this._updateTools();
    }

    _fire(name, detail) {
      this.dispatchEvent(new CustomEvent(name, { detail: detail || {}, bubbles: false }));
    }

    _fail(error) {
      this._fire('error', { FileName: this._fileName, message: error.message || String(error) });
    }

    // Play and Stop, and the timer that runs the play walk while playing.
    _updateTools() {
      if (!this._control) return;
      const tools = this.shadowRoot.querySelector('.tools');
      const play = tools.querySelector('.play'), stop = tools.querySelector('.stop');
      play.disabled = !this._control.playEnabled();
      stop.disabled = !this._control.stopEnabled();
      play.title = this._control.text('APlay.Hint');
      stop.title = this._control.text('AStop.Hint');
      const timer = this._control.timerEnabled();
      if (timer && !this._timer) {
        this._timer = setInterval(() => {
          if (!this._control) return;
          this._control.tick(this._control.now());
          if (!this._control.timerEnabled()) this._updateTools();
        }, 10);
      } else if (!timer && this._timer) {
        clearInterval(this._timer);
        this._timer = 0;
      }
    }

    _bar(vertical, b) {
      const el = this.shadowRoot.querySelector(vertical ? '.bar.v' : '.bar.h');
      el.style.display = b.visible && b.width > 0 && b.height > 0 ? '' : 'none';
      Object.assign(el.style, { left: b.left + 'px', top: b.top + 'px', width: b.width + 'px', height: b.height + 'px' });
      el._state = Object.assign({ vertical }, b);
      const thumb = el.firstChild;
      const length = vertical ? b.height : b.width;
      const range = Math.max(b.max, 1);
      const size = Math.max(12, Math.min(length, length * Math.max(b.page, 1) / range));
      const at = range > b.page ? (length - size) * b.position / Math.max(range - b.page, 1) : 0;
      Object.assign(thumb.style, vertical
        ? { left: '1px', width: (b.width - 2) + 'px', top: at + 'px', height: size + 'px' }
        : { top: '1px', height: (b.height - 2) + 'px', left: at + 'px', width: size + 'px' });
    }

    _wireBar(el) {
      let drag = null;
      el.addEventListener('pointerdown', (e) => {
        const s = el._state;
        if (!s || !this._control) return;
        e.stopPropagation();
        const thumb = el.firstChild.getBoundingClientRect();
        const along = s.vertical ? e.clientY : e.clientX;
        const start = s.vertical ? thumb.top : thumb.left, end = s.vertical ? thumb.bottom : thumb.right;
        if (along >= start && along <= end) {
          el.setPointerCapture(e.pointerId);
          drag = { from: along, position: s.position };
        } else {
          this._control.scroll(s.vertical, along < start ? 2 : 3, 0);
        }
      });
      el.addEventListener('pointermove', (e) => {
        if (!drag) return;
        const s = el._state;
        const length = s.vertical ? s.height : s.width;
        const range = Math.max(s.max - s.page, 1);
        const moved = (s.vertical ? e.clientY : e.clientX) - drag.from;
        this._control.scroll(s.vertical, 5, Math.round(drag.position + moved * range / Math.max(length - 12, 1)));
      });
      el.addEventListener('pointerup', (e) => {
        if (!drag) return;
        const s = el._state;
        drag = null;
        this._control.scroll(s.vertical, 4, s.position);
      });
    }

    _closePopups() {
      for (const m of this.shadowRoot.querySelectorAll('.menu, .pages')) {
        if (m._close) m._close();
        m._close = null;
        if (m.isConnected) m.remove();
      }
    }

    _popupMenu(x, y) {
      this._closePopups();
      const build = (item, left, top) => {
        const menu = document.createElement('div');
        menu.className = 'menu';
        menu.style.left = left + 'px';
        menu.style.top = top + 'px';
        for (const i of item.items) {
          const row = document.createElement('div');
          row.className = 'row ' + (i.separator ? 'heading' : 'item') + (i.checked ? ' checked' : '') +
            (i.enabled ? '' : ' disabled') + (i.items.length ? ' sub' : '');
          row.textContent = i.caption;
          if (i.bold) row.style.fontWeight = 'bold';
          if (i.name === 'MIScale100') { row.style.color = 'maroon'; row.style.textDecoration = 'underline'; }
          if (i.shortCut) {
            const key = document.createElement('span');
            key.className = 'key';
            key.textContent = i.shortCut;
            row.appendChild(key);
          }
          row.dataset.name = i.name;
          if (i.items.length) {
            row.addEventListener('pointerenter', () => {
              menu.querySelectorAll(':scope > .menu').forEach((m) => m.remove());
              const sub = build(i, row.offsetLeft + row.offsetWidth - 4, row.offsetTop);
              menu.appendChild(sub);
            });
          } else if (!i.separator && i.enabled) {
            row.addEventListener('click', (e) => {
              e.stopPropagation();
              this._closePopups();
              this._control.command(i.name);
              this._updateTools();
            });
          }
          menu.appendChild(row);
        }
        return menu;
      };
      const menu = build(JSON.parse(this._control.menu()), x, y);
      this.shadowRoot.appendChild(menu);
      const close = (e) => {
        if (!e.composedPath().includes(menu)) {
          this._closePopups();
          document.removeEventListener('pointerdown', close, true);
        }
      };
      document.addEventListener('pointerdown', close, true);
    }

    // The page chooser: numbered page buttons in a popup under the control,
    // its right edge at least as far right as the view's choose-page button.
    // A click turns to that page; Esc, a click elsewhere or leaving it closes it.
    _choosePage() {
      this._closePopups();
      const c = JSON.parse(this._control.pageChooser());
      const popup = document.createElement('div');
      popup.className = 'pages';
      popup.tabIndex = -1;
      popup.style.width = c.width + 'px';
      popup.style.height = c.height + 'px';
      const panel = document.createElement('div');
      panel.className = 'panel';
      for (let i = 0; i < c.count; ++i) {
        const button = document.createElement('button');
        button.textContent = String(i + 1);
        button.style.left = (i % c.columns) * 23 + 'px';
        button.style.top = Math.floor(i / c.columns) * 15 + 'px';
        if (i === c.page) button.className = 'down';
        button.addEventListener('click', () => {
          this._control.choosePage(i);
          this._closePopups();
          this.focus();
        });
        panel.appendChild(button);
      }
      popup.appendChild(panel);
      this.shadowRoot.appendChild(popup);
      // Under the control, kept on the screen; above it when there is no room below.
      const view = this.getBoundingClientRect();
      const screenWidth = document.documentElement.clientWidth, screenHeight = document.documentElement.clientHeight;
      const x = Math.round(view.left), y = Math.round(view.bottom);
      let left = x + c.width > screenWidth ? screenWidth - c.width : x;
      let top = y;
      if (y + c.height >= screenHeight - 20) top = Math.max(y - Math.round(view.height) - c.height, 0);
      left = Math.max(left, 0);
      if (c.width < c.buttonRight) left += c.buttonRight - c.width;
      popup.style.left = left + 'px';
      popup.style.top = Math.max(top, 0) + 'px';
      popup.addEventListener('keydown', (e) => {
        e.stopPropagation();
        if (e.key === 'Escape') {
          this._closePopups();
          this.focus();
        }
      });
      // Losing the focus, also to another window, closes it once the event
      // that took the focus is done.
      popup.addEventListener('focusout', (e) => {
        if (popup.contains(e.relatedTarget)) return;
        setTimeout(() => {
          if (popup.isConnected && (!document.hasFocus() || !popup.contains(this.shadowRoot.activeElement)))
            this._closePopups();
        }, 0);
      });
      const close = (e) => {
        if (!e.composedPath().includes(popup)) this._closePopups();
      };
      document.addEventListener('pointerdown', close, true);
      popup._close = () => document.removeEventListener('pointerdown', close, true);
      popup.focus();
    }

    // The about box: modal, centred on the screen; any key or a click on it
    // closes it, and a link opens after the box has closed.
    _about() {
      const shade = document.createElement('div');
      shade.className = 'shade';
      const box = document.createElement('div');
      box.className = 'about';
      box.tabIndex = 0;
      box.innerHTML = `<div class="frame"></div>
        <div class="l link" data-open="site" style="left:16px;top:12px;color:maroon;font-size:24pt;font-style:italic;text-decoration:none">Corvantide</div>
        <div class="l" style="left:18px;top:56px;color:navy">${ABOUT.makers}</div>
        <div class="l" style="left:18px;top:72px;color:navy">${ABOUT.company}</div>
        <div class="l" style="left:18px;top:92px;color:maroon">Version 1.2.8.0</div>
        <div class="l link" data-open="edition" style="left:190px;top:92px;color:maroon">Corvantide Brevant</div>
        <div class="l link" data-open="site" style="left:18px;top:112px">${ABOUT.site}</div>
        <div class="l link" data-mail="1" style="left:18px;top:130px">${ABOUT.support}</div>
        <div class="l link" data-mail="2" style="left:18px;top:148px">${ABOUT.sales}</div>
        <button>Close</button>`;
      const close = () => { shade.remove(); this.focus(); };
      box.addEventListener('keydown', (e) => { e.stopPropagation(); e.preventDefault(); close(); });
      box.addEventListener('pointerdown', (e) => {
        e.stopPropagation();
        const t = e.target;
        close();
        if (t.dataset && t.dataset.open) {
          window.open(t.dataset.open === 'site' ? ABOUT.site : ABOUT.edition, '_blank', 'noopener');
        } else if (t.dataset && t.dataset.mail) {
          window.open('mailto:' + t.textContent, '_blank', 'noopener');
        }
      });
      // Modal: the page behind it takes no clicks while it is shown.
      shade.addEventListener('pointerdown', (e) => { e.stopPropagation(); e.preventDefault(); box.focus(); });
      shade.appendChild(box);
      this.shadowRoot.appendChild(shade);
      box.focus();
    }

    // Printing: the pages drawn on canvases, shown to the browser's print.
    _printPage(width, height, first) {
      if (first) {
        registry.missed = false;
        this._printFrame = document.createElement('div');
        this._printFrame.className = 'corvantide-print';
        this._printIds = [];
      }
      const canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      const ctx = canvas.getContext('2d');
      ctx.fillStyle = '#fff';
      ctx.fillRect(0, 0, width, height);
      const id = registry.add(ctx, 1);
      this._printIds.push(id);
      this._printFrame.appendChild(canvas);
      return id;
    }

    _printEnd() {
      const frame = this._printFrame;
      for (const id of this._printIds) registry.remove(id);
      this._printFrame = null;
      // Pictures not decoded yet: the job runs again once they are.
      if (registry.missed && !this._printRetried) {
        this._printRetried = true;
        Promise.all(registry.decoding()).then(() => {
          if (this._control) this._control.printAgain();
        });
        return;
      }
      this._printRetried = false;
      const style = document.createElement('style');
      style.textContent = '@media print { body > *:not(.corvantide-print) { display: none !important; } ' +
        '.corvantide-print canvas { width: 100%; page-break-after: always; } } ' +
        '@media screen { .corvantide-print { display: none; } }';
      frame.appendChild(style);
      for (const c of frame.querySelectorAll('canvas')) {
        const img = document.createElement('img');
        img.src = c.toDataURL('image/png');
        img.style.width = '100%';
        img.style.pageBreakAfter = 'always';
        c.replaceWith(img);
      }
      document.body.appendChild(frame);
      this.printFrame = frame;
      const done = () => {
        window.removeEventListener('afterprint', done);
        frame.remove();
        if (this._control) this._control.printDone();
        this._fire('printed');
      };
      window.addEventListener('afterprint', done);
      setTimeout(() => window.print(), 0);
    }

    // The score: an http(s) address relative to the page or of an origin in
    // the element's "allowed-origins" attribute. Resolves when it is shown;
    // rejects, fires "error" and keeps the score shown when it fails.
    async load(value) {
      this._fileName = String(value);
      if (!this._ready) {
        this._pending = value;
        return;
      }
      await this._ready;
      const request = (this._request || 0) + 1;
      this._request = request;
      try {
        const allowed = (this.getAttribute('allowed-origins') || '').split(/\s+/).filter(Boolean);
        const url = resolveAddress(value, allowed);
        const response = await fetch(url.href, { credentials: 'same-origin', redirect: 'follow' });
        if (!response.ok) throw new Error('The server answered ' + response.status + ' for ' + url.href + '.');
        if (resolveAddress(response.url || url.href, allowed).origin !== url.origin && response.redirected)
          throw new Error('The address was redirected where the page does not allow.');
        const bytes = new Uint8Array(await response.arrayBuffer());
        if (request !== this._request) return;
        const name = decodeURIComponent(url.pathname.split('/').pop() || '');
        const error = this._control.loadScore(name, bytes);
        if (error) throw new Error(error);
        this._control.paintAll();
        this._updateTools();
        this._fire('load', { FileName: this._fileName, Title: this._control.title() });
      } catch (e) {
        this._fail(e);
        throw e;
      }
    }

    // The control's interface: properties, methods and events by the same names.
    get FileName() { return this._fileName; }
    set FileName(v) { this.load(v).catch(() => {}); }
    get Visible() { return this._props.Visible; }
    set Visible(v) { this._props.Visible = !!v; this.style.visibility = v ? '' : 'hidden'; }
    get AutoScroll() { return this._props.AutoScroll; }
    set AutoScroll(v) { this._props.AutoScroll = !!v; }
    get AutoSize() { return this._props.AutoSize; }
    set AutoSize(v) { this._props.AutoSize = !!v; }
    get AxBorderStyle() { return this._props.AxBorderStyle; }
    set AxBorderStyle(v) {
      this._props.AxBorderStyle = v | 0;
      this.style.border = ['none', '1px solid #000', '2px inset #aaa', '2px outset #aaa'][v | 0] || 'none';
    }
    get Caption() { return this._props.Caption; }
    set Caption(v) { this._props.Caption = String(v); }
    get Color() { return this._props.Color; }
    set Color(v) { this._props.Color = v | 0; this.style.background = registry.color(v | 0); }
    get Font() { return Object.assign({}, this._props.Font); }
    set Font(v) { this._props.Font = Object.assign({}, v); }
    get KeyPreview() { return this._props.KeyPreview; }
    set KeyPreview(v) { this._props.KeyPreview = !!v; }
    get PixelsPerInch() { return this._props.PixelsPerInch; }
    set PixelsPerInch(v) { this._props.PixelsPerInch = v | 0; }
    get PrintScale() { return this._props.PrintScale; }
    set PrintScale(v) { this._props.PrintScale = v | 0; }
    get Scaled() { return this._props.Scaled; }
    set Scaled(v) { this._props.Scaled = !!v; }
    get Active() { return document.activeElement === this; }
    get DropTarget() { return this._props.DropTarget; }
    set DropTarget(v) { this._props.DropTarget = !!v; }
    get HelpFile() { return this._props.HelpFile; }
    set HelpFile(v) { this._props.HelpFile = String(v); }
    get DoubleBuffered() { return this._props.DoubleBuffered; }
    set DoubleBuffered(v) { this._props.DoubleBuffered = !!v; }
    get AlignDisabled() { return false; }
    get VisibleDockClientCount() { return 0; }
    get Enabled() { return this._props.Enabled; }
    set Enabled(v) { this._props.Enabled = !!v; }
    get Cursor() { return this._props.Cursor; }
    set Cursor(v) { this._props.Cursor = v << 16 >> 16; }
    get HelpType() { return this._props.HelpType; }
    set HelpType(v) { this._props.HelpType = v | 0; }
    get HelpKeyword() { return this._props.HelpKeyword; }
    set HelpKeyword(v) { this._props.HelpKeyword = String(v); }

    // Commands of the form, for scripts of the page.
    get ready() { return this._ready || Promise.reject(new Error('The control is not in a page.')); }
    Play() { this._command('APlay'); }
    Stop() { this._command('AStop'); }
    Print() { this._command('APrint'); }
    GotoBegin() { this._command('AGotoBegin'); }
    GotoEnd() { this._command('AGotoEnd'); }
    ZoomIn() { this._command('AZoomIn'); }
    ZoomOut() { this._command('AZoomout'); }
    get Zoom() { return this._control ? this._control.zoom() : 100; }
    get Playing() { return this._control ? this._control.playing() : false; }
    get PageCount() { return this._control ? this._control.pageCount() : 0; }
    get Title() { return this._control ? this._control.title() : ''; }
    get Language() { return this._control ? this._control.language() : 'ENU'; }
    Command(name) { return this._command(name); }
    _command(name) {
      if (!this._control) return false;
      const done = this._control.command(name);
      this._updateTools();
      return done;
    }
  }

  // Object tags of published pages become elements with their "FileName".
  function upgradeObjects(root) {
    for (const object of root.querySelectorAll('object[classid]')) {
      const id = object.getAttribute('classid').replace(/^clsid:/i, '').replace(/[{}]/g, '').toUpperCase();
      if (id !== CLASS_ID) continue;
      const element = document.createElement('corvantide-score');
      const param = Array.from(object.querySelectorAll('param')).find((p) => (p.getAttribute('name') || '').toLowerCase() === 'filename');
      for (const dim of ['width', 'height']) {
        const v = object.getAttribute(dim);
        if (v) element.style[dim] = /^\d+$/.test(v) ? v + 'px' : v;
      }
      if (param) element.setAttribute('file', param.getAttribute('value') || '');
      object.replaceWith(element);
    }
  }

  if (!customElements.get('corvantide-score')) customElements.define('corvantide-score', CorvantideScore);
  window.CorvantideScoreClassId = CLASS_ID;
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', () => upgradeObjects(document));
  else upgradeObjects(document);
})();
