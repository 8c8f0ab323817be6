function mpc = reactor
%REACTOR  A capacitor bank (bus 2) behind a series reactor from a 33 kV source busbar (bus 1).
%   Hand derivations: README.md.
mpc.version = '2';
mpc.baseMVA = 100;
%	bus_i	type	Pd	Qd	Gs	Bs	area	Vm	Va	baseKV	zone	Vmax	Vmin
mpc.bus = [
	1	3	0	0	0	0	1	1	0	33	1	1.1	0.9;
	2	1	0	0	0	100	1	1	0	33	1	1.1	0.9;
];
%	bus	Pg	Qg	Qmax	Qmin	Vg	mBase	status	Pmax	Pmin	Pc1	Pc2	Qc1min	Qc1max	Qc2min	Qc2max	ramp_agc	ramp_10	ramp_30	ramp_q	apf
mpc.gen = [
	1	0	0	200	-200	1	100	1	100	0	0	0	0	0	0	0	0	0	0	0	0;
];
%	fbus	tbus	r	x	b	rateA	rateB	rateC	ratio	angle	status	angmin	angmax
mpc.branch = [
	1	2	0.001	0.01	0	0	0	0	0	0	1	-360	360;
];
