-- Headless program choices on a parameter with an automation lane, and automation played back
-- between a stepped parameter's steps. Run through run.sh (mode "automation").
--
-- ardour7-lua automation.lua <work-dir> program <mode> lantern|ace
--   One lane on a parameter the preset changes, flat at a third preset's value (C), in <mode>
--   (Write, Touch, Latch, Play or Off). With the transport rolling the instance on A takes B from
--   Ardour's preset interface; the control's value is read at once, every tenth of a second for a
--   second, and after the transport stopped, and the lane is listed, each event named by the
--   preset whose value it holds. "lantern" takes programs (cutoff), "ace" Ardour's own compressor
--   and its LV2 presets (release), which Ardour loads inside a touch of its own: the reference
--   that states.py holds Lantern's readings, lane and saved states to.
-- ardour7-lua automation.lua <work-dir> steps <mode>
--   A lane in <mode> holds Lantern's filter model between its steps for four seconds of playback,
--   a second lane holds the cutoff; every control is read twenty times a second, as an open
--   generic view reads them. Neither lane may hold anything new afterwards.
--
-- Each process saves the snapshots "rolling" (a second after the choice) and "stopped"; states.py
-- reads the plug-in's own values and Ardour's preset mark from them.

local dir  = arg[1] or error ("usage: automation.lua <work-dir> program <mode> lantern|ace | steps <mode>")
local what = arg[2]
local mode = arg[3]
local rate = 48000

local here = debug.getinfo (1, "S").source:match ("^@(.*)/[^/]*$") or "."
local T = dofile (here .. "/common.lua")
local say, check, fatal = T.say, T.check, T.fatal

fatal (ARDOUR.AutoState[mode or ""], "automation mode " .. tostring (mode))
fatal (create_session (dir .. "/session", "lantern", rate), "create session")

local control_index, lane, events, same_events = T.control_index, T.lane, T.events, T.same_events

-- A flat lane at `value` over the first two minutes.
local function fill (al, value)
	al:clear_list ()
	al:add (Temporal.timepos_t (0), value, false, false)
	al:add (Temporal.timepos_t (120 * rate), value, false, false)
end

local function now () return Session:transport_sample () end

if what == "program" then
	local flavour = arg[4]
	local proc, plugin, label, names, values, uris, choose_at
	if flavour == "lantern" then
		local test = T.add_lantern ("Test", true)
		local ref = T.add_lantern ("Reference", false)
		proc, plugin, label = test.proc, test.plugin, "cutoff"
		local index = control_index (plugin, label)
		names, values, uris = {}, {}, {}
		-- The reference instance tells each program's value as Ardour holds it.
		for key, k in pairs ({ A = 40, B = 117, C = 92 }) do
			local pr = ref.programs[k]
			T.choose (ref, pr)
			names[key], uris[key], values[key] = pr.label, pr.uri, ARDOUR.LuaAPI.get_processor_param (ref.proc, index, false)
		end
		choose_at = function (key) return T.choose (test, test.plugin:preset_by_uri (uris[key])) end
	elseif flavour == "ace" then
		local track
		for t in Session:new_audio_track (1, 2, nil, 1, "Test", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):iter () do
			track = t
		end
		fatal (track, "audio track")
		proc = ARDOUR.LuaAPI.new_plugin (Session, "urn:ardour:a-comp", ARDOUR.PluginType.LV2, "")
		fatal (not proc:isnil (), "ACE Compressor (urn:ardour:a-comp)")
		fatal (track:add_processor_by_index (proc, 0, nil, true) == 0, "add ACE Compressor")
		plugin, label = proc:to_plugininsert ():plugin (0), "Release"
		-- Release in Zero, PoppySnare and VocalLeveller.
		names, values, uris = {}, {}, {}
		for key, n in pairs ({ A = 1, B = 2, C = 3 }) do
			uris[key] = string.format ("urn:ardour:a-comp#preset%03d", n)
			local pr = plugin:preset_by_uri (uris[key])
			fatal (pr ~= nil and pr.uri == uris[key], "preset " .. uris[key])
			names[key] = pr.label
			values[key] = ({ 80, 10, 400 })[n]
		end
		choose_at = function (key) return T.choose ({ plugin = plugin }, plugin:preset_by_uri (uris[key])) end
	else
		fatal (false, "program needs lantern or ace")
	end
	local index = control_index (plugin, label)
	local ac, al = lane (proc, index)

	-- Which preset's value a reading is.
	local function name (v)
		for _, key in ipairs ({ "A", "B", "C" }) do
			if math.abs (v - values[key]) <= 1e-4 * math.max (1, math.abs (values[key])) then return key end
		end
		return string.format ("%.6g", v)
	end
	local function reading ()
		return name (ac:get_value ()) .. (al:touching () and " (touching)" or "")
	end

	local shown = flavour == "lantern" and "Lantern" or "ACE"
	T.say_presets (shown, names, values)
	say (string.format ("%s lane on %s", mode, label))
	choose_at ("A")
	fill (al, values.C)
	ac:set_automation_state (ARDOUR.AutoState[mode])
	T.save ()
	T.roll ()
	T.run_for (rate / 2)

	local before = reading ()
	local at = now ()
	local took = choose_at ("B")
	local at_once = reading ()
	local series = {}
	for k = 1, 10 do
		T.run_for (rate / 10)
		series[#series + 1] = reading ()
	end
	T.save ("rolling")
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	T.run_for (rate / 2)
	local stopped = reading ()

	say (string.format ("AUTOMATION %s %s: before %s; choice returned in %.1f ms; at once %s; each 0.1 s for a second: %s; after the stop %s",
	                    shown, mode, before, took / 1000, at_once, table.concat (series, ", "), stopped))
	say (string.format ("LANE %s %s: %s", shown, mode, T.lane_text (events (al), name, at)))
	T.finish ("stopped")
elseif what == "steps" then
	local test = T.add_lantern ("Test", true)
	local steps_index, other_index = control_index (test.plugin, "filter model"), control_index (test.plugin, "cutoff")
	local ac, al = lane (test.proc, steps_index)
	local other_ac, other_al = lane (test.proc, other_index)
	-- Four seconds, each a value between two of the filter model's five steps.
	al:clear_list ()
	for k, v in ipairs ({ 0.1, 0.35, 0.6, 0.85 }) do
		al:add (Temporal.timepos_t ((k - 1) * rate), v, false, false)
		al:add (Temporal.timepos_t (k * rate - 1), v, false, false)
	end
	fill (other_al, 0.3)
	ac:set_automation_state (ARDOUR.AutoState[mode])
	other_ac:set_automation_state (ARDOUR.AutoState[mode])
	local lane_before, other_before = events (al), events (other_al)
	T.save ()
	T.roll ()

	local reads, on_step = 0, 0
	while now () < 4 * rate do
		local values = T.parameters (test)
		reads = reads + 1
		local v = values[steps_index]
		if math.abs (v * 4 - math.floor (v * 4 + 0.5)) < 1e-6 then on_step = on_step + 1 end
		ARDOUR.LuaAPI.usleep (50000)
	end
	T.save ("rolling")
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	T.run_for (rate / 2)
	local lane_after, other_after = events (al), events (other_al)
	local same, other_same = same_events (lane_before, lane_after), same_events (other_before, other_after)
	say (string.format ("STEPS %s: filter model read %d times while the lane played between steps, %d of them on a step; "
	                    .. "its lane %s (%d events, %d before); the cutoff lane %s (%d events, %d before)",
	                    mode, reads, on_step, same and "unchanged" or "changed", #lane_after, #lane_before,
	                    other_same and "unchanged" or "changed", #other_after, #other_before))
	if not same then
		local shown = {}
		for k = 1, math.max (#lane_before, #lane_after) do
			local b, a = lane_before[k], lane_after[k]
			if not b or not a or b.when ~= a.when or math.abs (b.value - a.value) > 1e-9 then
				shown[#shown + 1] = string.format ("%s -> %s", b and string.format ("%d %.6f", b.when, b.value) or "none",
				                                   a and string.format ("%d %.6f", a.when, a.value) or "none")
			end
		end
		say ("STEPS changed events: " .. table.concat (shown, ", "))
	end
	check (same and other_same, "automation played back between steps recorded something")
	T.finish ("stopped")
else
	fatal (false, "unknown mode " .. tostring (what))
end
