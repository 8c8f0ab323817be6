function mpc = mesh3
%MESH3  A 33 kV busbar (bus 1) feeding two 11 kV busbars (buses 2 and 3) through transformers
%   off their nominal ratios, the two 11 kV busbars tied by a charged line: a mesh for
%   reciprocity and for the 33 to 11 kV transfer impedance in ohms. README.md.
mpc.version = '2';
mpc.baseMVA = 100;
%	bus_i	type	Pd	Qd	Gs	Bs	area	Vm	Va	baseKV	zone	Vmax	Vmin
mpc.bus = [
	1	3	0	0	0	0	1	1	0	33	1	1.1	0.9;
	2	1	5	2	0	3	1	1	0	11	1	1.1	0.9;
	3	1	3	1	0	0	1	1	0	11	1	1.1	0.9;
];
%	bus	Pg	Qg	Qmax	Qmin	Vg	mBase	status	Pmax	Pmin	Pc1	Pc2	Qc1min	Qc1max	Qc2min	Qc2max	ramp_agc	ramp_10	ramp_30	ramp_q	apf
mpc.gen = [
	1	8	0	100	-100	1	100	1	100	0	0	0	0	0	0	0	0	0	0	0	0;
];
%	fbus	tbus	r	x	b	rateA	rateB	rateC	ratio	angle	status	angmin	angmax
mpc.branch = [
	1	2	0.01	0.5	0	0	0	0	1.025	0	1	-360	360;
	1	3	0.01	0.6	0	0	0	0	0.975	0	1	-360	360;
	2	3	0.05	0.1	0.02	0	0	0	0	0	1	-360	360;
];
