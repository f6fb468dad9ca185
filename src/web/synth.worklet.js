// The song's synthesizer, on the audio thread: FluidSynth (js-synthesizer) with a General
// MIDI SoundFont, each MIDI event sounded at its sample position on the machine's clock.
//
// Machine time maps to audio frames as frame = anchorFrame + (t - anchorT) * rate: each batch
// of events comes with the machine's time when it was sent, which should land `lead` frames
// ahead of the frame being played. The anchor follows slowly (a steady lag, no drift); a
// start, a pause or a late batch sets it afresh.
'use strict';

const LEAD_S = 0.06;  // the main thread sends once a retrace; room for its jitter too
// The native mix (src/host/synth.cpp): the chorus low and shallow, so that the song holds in
// mono, a larger darker room. FluidSynth 2.4 here plays FluidR3's compressed samples 1.5 dB
// louder than the native 2.3 its original ones: the gain gives the native level.
const MIX = {initialGain: 0.61, chorusLevel: 0.2, chorusDepth: 5, reverbLevel: 1,
             reverbRoomSize: 0.6, reverbDamp: 0.4, reverbWidth: 0.4};
const DC_CUTOFF_HZ = 5;
// Share of the anchor's error taken up per batch: quickly for a second after it is placed
// (one batch's timing says little), then slowly (some 15 s), only following the clocks.
const SETTLE_SLEW = 1 / 16, SLEW = 1 / 1024;
// Where the SoundFont stays while the synthesizer lives: FluidSynth reads a preset's samples
// from it when the preset is loaded.
const FONT_FILE = '/soundfont';
const DRUMS = 9, DRUM_BANK = 128;
// Beyond any bank a song selects: a reset finds no preset while the font is shifted there.
const OUT_OF_REACH = 1 << 14;

class VqSynth extends AudioWorkletProcessor {
  constructor() {
    super();
    this.synth = null;
    this.fluid = null;  // FluidSynth's module, for what js-synthesizer does not wrap
    this.font = -1;
    this.wanted = null;  // the song's presets, told before the SoundFont was loaded
    this.defaults = [];  // the channels that play their default preset
    this.events = [];  // {frame, status, d1, d2}, in order
    this.status = 0;   // running status of the byte stream
    this.data = [];
    this.muted = false;
    this.anchored = false;
    this.anchorT = 0;
    this.anchorFrame = 0;
    this.settledAt = 0;
    this.lead = Math.round(LEAD_S * sampleRate);
    this.dcR = 1 - 2 * Math.PI * DC_CUTOFF_HZ / sampleRate;
    this.dc = [{x1: 0, y1: 0}, {x1: 0, y1: 0}];
    this.ending = 0;  // frames left of the fade once the run is over
    // What the page's tests read: the lag of the machine's clock behind the audio clock and
    // the level, a second at a time.
    this.report = {second: [], leadMs: [], offsetMs: [], rms: [], late: 0, events: 0, anchors: 0,
                   dropped: 0, presets: 0, loadMs: 0, memory: 0};
    this.acc = {n: 0, lead: 0, sq: 0, frames: 0};
    this.port.onmessage = (e) => this.onMessage(e.data);
  }

  onMessage(m) {
    if (m.type === 'soundfont') {
      this.load(m.data);
    } else if (m.type === 'presets') {
      this.wanted = m;
      if (this.synth) this.pin();
    } else if (m.type === 'events') {
      for (const [now, events] of m.batches) this.take(now, events);
    } else if (m.type === 'mute') {
      this.muted = true;
    } else if (m.type === 'cut') {
      // The program starts again (a seek): nothing of the old run sounds on, the new run's
      // clock is placed afresh, and its notes are heard from its unmute on.
      this.events = [];
      this.muted = true;
      this.status = 0;
      this.data.length = 0;
      this.ending = 0;
      this.fadeFrames = 0;
      this.anchored = false;
      if (this.synth) this.reset();
    } else if (m.type === 'end') {
      // What was sent still plays (a lead's worth); then the last notes ring out for up to
      // four seconds (a natural end) and fade in 25 ms, as natively.
      this.fadeFrames = Math.round(sampleRate / 40);
      this.ending = this.lead + (m.natural ? 4 * sampleRate : 0) + this.fadeFrames;
    }
  }

  async load(data) {
    try {
      const JSSynth = AudioWorkletGlobalScope.JSSynth;  // where js-synthesizer puts itself
      await JSSynth.Synthesizer.waitForWasmInitialized();
      JSSynth.disableLogging();
      const s = new JSSynth.Synthesizer();
      s.init(sampleRate, Object.assign({polyphony: 128}, MIX));
      // Only the presets' list is read now: decoding all of FluidR3's compressed samples
      // would take seconds. A preset's samples load when it is pinned (pin()) or selected.
      const f = (this.fluid = AudioWorkletGlobalScope.wasmModule), raw = s.getRawSynthesizer();
      f.cwrap('fluid_settings_setint', 'number', ['number', 'string', 'number'])(
          f._fluid_synth_get_settings(raw), 'synth.dynamic-sample-loading', 1);
      f.FS.writeFile(FONT_FILE, new Uint8Array(data), {canOwn: true});
      // No channel selects a preset yet, which would load its samples: the song's do.
      this.font = f.cwrap('fluid_synth_sfload', 'number', ['number', 'string', 'number'])(
          raw, FONT_FILE, 0);
      if (this.font < 0) {
        f.FS.unlink(FONT_FILE);
        throw new Error(f.cwrap('fluid_synth_error', 'string', ['number'])(raw));
      }
      // What waited for the instruments still sets up the channels; its notes are past.
      const n = this.events.length;
      this.events = this.events.filter(
          (e) => e.frame >= currentFrame || (e.status & 0xF0) !== 0x90 || !e.d2);
      this.report.dropped = n - this.events.length;
      this.synth = s;
      if (this.wanted) this.pin();
      this.port.postMessage({type: 'ready'});
    } catch (err) {
      this.port.postMessage({type: 'failed', why: String(err && err.message || err)});
    }
  }

  // The song's presets loaded, and kept loaded, so that its program changes find their
  // samples there; its default channels given theirs. The audio thread stands still
  // meanwhile, and the machine waits for 'loaded', before the song's first note.
  pin() {
    try {
      this.pinPresets();
    } finally {
      this.port.postMessage({type: 'loaded'});
    }
  }

  pinPresets() {
    const f = this.fluid, raw = this.synth.getRawSynthesizer(), m = this.wanted;
    const t0 = Date.now();
    let list = m.list;
    this.defaults = m.defaults;
    if (!list) {
      list = [];
      const sf = f._fluid_synth_get_sfont_by_id(raw, this.font);
      f._fluid_sfont_iteration_start(sf);
      for (let p; (p = f._fluid_sfont_iteration_next(sf));)
        list.push([f._fluid_preset_get_banknum(p), f._fluid_preset_get_num(p)]);
      this.defaults = [...Array(16).keys()];
    }
    // A preset the font lacks is not pinned; FluidSynth then selects another at the change.
    for (const [bank, program] of list) f._fluid_synth_pin_preset(raw, this.font, bank, program);
    this.selectDefaults();
    this.report.presets = list.length;
    this.report.loadMs = Date.now() - t0;
    this.report.memory = f.HEAPU8.buffer.byteLength;
    this.port.postMessage({type: 'report', report: this.report});
  }

  selectDefaults() {
    const f = this.fluid, raw = this.synth.getRawSynthesizer();
    for (const ch of this.defaults)
      f._fluid_synth_program_select(raw, ch, this.font, ch === DRUMS ? DRUM_BANK : 0, 0);
  }

  // A reset would give every channel its default preset, decoding its samples here where the
  // song never selects it: the channels are left without one, as after the load.
  reset() {
    const f = this.fluid, raw = this.synth.getRawSynthesizer();
    f._fluid_synth_set_bank_offset(raw, this.font, OUT_OF_REACH);
    this.synth.midiSystemReset();
    f._fluid_synth_set_bank_offset(raw, this.font, 0);
    this.selectDefaults();
  }

  frameOf(t) {
    return this.anchorFrame + (t - this.anchorT) * sampleRate / 1e9;
  }

  take(now, list) {
    const playing = currentFrame;
    const error = this.frameOf(now) - (playing + this.lead);
    if (!this.anchored || Math.abs(error) > this.lead) {
      this.anchored = true;
      this.anchorT = now;
      this.anchorFrame = playing + this.lead;
      this.settledAt = playing + sampleRate;
      this.report.anchors++;
    } else {
      this.anchorFrame -= error * (playing < this.settledAt ? SETTLE_SLEW : SLEW);
    }
    this.acc.n++;
    this.acc.lead += (this.frameOf(now) - playing) / sampleRate * 1000;
    for (let i = 0; i + 2 < list.length; i += 3) this.feed(list[i], list[i + 1], list[i + 2]);
  }

  // One driver call: a byte of the stream (function 10h), or a reset (12h).
  feed(t, fn, cx) {
    if (fn === -1) {  // the audible start, in its place among the calls
      this.muted = false;
      return;
    }
    if (fn === 0x12) {
      for (let ch = 0; ch < 16; ++ch) this.queue(t, 0xB0 | ch, 123, 0);
      return;
    }
    if (fn !== 0x10) return;
    const b = cx & 0xFF;
    if (b >= 0xF0) {
      if (b < 0xF8) this.status = 0, this.data.length = 0;
      return;
    }
    if (b & 0x80) {
      this.status = b;
      this.data.length = 0;
      return;
    }
    if (!this.status) return;
    this.data.push(b);
    const need = (this.status & 0xF0) === 0xC0 || (this.status & 0xF0) === 0xD0 ? 1 : 2;
    if (this.data.length < need) return;
    const d1 = this.data[0], d2 = need === 2 ? this.data[1] : 0;
    this.data.length = 0;
    // Before the audible start notes are dropped; the rest sets up the channels.
    if (this.muted && (this.status & 0xF0) === 0x90 && d2 !== 0) return;
    this.queue(t, this.status, d1, d2);
  }

  queue(t, status, d1, d2) {
    const frame = Math.round(this.frameOf(t));
    if (frame < currentFrame) this.report.late++;
    this.report.events++;
    this.events.push({frame, status, d1, d2});
  }

  send(e) {
    const s = this.synth, ch = e.status & 0x0F;
    switch (e.status & 0xF0) {
      case 0x80: s.midiNoteOff(ch, e.d1); break;
      case 0x90: e.d2 ? s.midiNoteOn(ch, e.d1, e.d2) : s.midiNoteOff(ch, e.d1); break;
      case 0xA0: s.midiKeyPressure(ch, e.d1, e.d2); break;
      case 0xB0: s.midiControl(ch, e.d1, e.d2); break;
      case 0xC0: s.midiProgramChange(ch, e.d1); break;
      case 0xD0: s.midiChannelPressure(ch, e.d1); break;
      case 0xE0: s.midiPitchBend(ch, e.d1 | (e.d2 << 7)); break;
    }
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const n = out[0].length;
    // The audio clock itself: a quantum the browser skipped (an underrun) still counts.
    const start = currentFrame;
    if (this.synth) {
      let done = 0;
      while (done < n) {
        let next = n;
        if (this.events.length) next = Math.min(n, Math.max(this.events[0].frame - start, done));
        if (next > done) {
          this.synth.render(out.map((c) => c.subarray(done, next)));
          done = next;
        }
        while (this.events.length && this.events[0].frame <= start + done)
          this.send(this.events.shift());
      }
      this.shape(out, n);
    }
    this.account(out, n);
    return true;
  }

  // The DC blocker and the limit of the native mix, and the end's fade.
  shape(out, n) {
    for (let c = 0; c < out.length; ++c) {
      const d = this.dc[Math.min(c, 1)], x = out[c];
      let x1 = d.x1, y1 = d.y1;
      for (let i = 0; i < n; ++i) {
        const y = x[i] - x1 + this.dcR * y1;
        x1 = x[i];
        y1 = y;
        x[i] = y > 1 ? 1 : y < -1 ? -1 : y;
      }
      d.x1 = x1;
      d.y1 = y1;
    }
    if (this.fadeFrames) {
      for (let i = 0; i < n; ++i) {
        const left = this.ending - i;
        const g = left <= 0 ? 0 : Math.min(1, left / this.fadeFrames);
        for (const x of out) x[i] *= g;
      }
      this.ending = Math.max(0, this.ending - n);
    }
  }

  account(out, n) {
    const x = out[0];
    for (let i = 0; i < n; ++i) this.acc.sq += x[i] * x[i];
    this.acc.frames += n;
    if (this.acc.frames < sampleRate) return;
    const r = this.report;
    r.second.push(r.second.length);
    r.leadMs.push(this.acc.n ? this.acc.lead / this.acc.n : null);
    // Where machine time 0 falls on the audio clock: steady while the clocks keep in step.
    r.offsetMs.push(this.anchored ? (this.anchorFrame / sampleRate - this.anchorT / 1e9) * 1000 : null);
    r.rms.push(Math.sqrt(this.acc.sq / this.acc.frames));
    if (this.fluid) r.memory = this.fluid.HEAPU8.buffer.byteLength;
    this.acc = {n: 0, lead: 0, sq: 0, frames: 0};
    this.port.postMessage({type: 'report', report: r});
  }
}

registerProcessor('vq-synth', VqSynth);
