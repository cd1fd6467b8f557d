/* Generated model: 26 states, 120 parameters, 28 control rows. Written by
 * mex/generate/generate_pseudo_model.cpp from the network table in
 * mex/testing/pseudo_network.hpp and laid out by clang-format; the test
 * mex_pseudo_model_generated fails when this file differs from that output.
 * Change the table or the generator, then rewrite this file with
 * `cmake --build build --target regenerate_pseudo_model`.
 *
 * One formula per state. In ydot[i], y[i] is the state's own level; the
 * activations read the levels of its input states or of the stimulus rows
 * (c0 for row 0, and so on). pars holds per state the exponent and
 * threshold of each input and then the rate (entries 0 to 85), followed by
 * the truth-table weights (entries 86 to 119). The first 2 control rows are
 * stimuli, row i + 2 is the inhibitor of state i; all are read in the
 * column of the control interval being integrated.
 *
 * Every expression is written in its evaluation order, including the
 * products with truth-table zeros, so that NaN and infinity travel into
 * ydot as the formulas say. Do not simplify. */
#include "pseudo_model.h"

#include <math.h>

/* Multilinear interpolation of the three-input OR table, a the most
 * significant input; rows 000 to 111 in ascending order. */
extern "C" double multilinearOr3(double a, double b, double c) {
  const double row_000 = (((1.0 - a) * 0.0) * (1.0 - b)) * (1.0 - c);
  const double row_001 = ((1.0 - a) * (1.0 - b)) * c;
  const double row_010 = ((1.0 - a) * b) * (1.0 - c);
  const double row_011 = ((1.0 - a) * b) * c;
  const double row_100 = (a * (1.0 - b)) * (1.0 - c);
  const double row_101 = (a * (1.0 - b)) * c;
  const double row_110 = (a * b) * (1.0 - c);
  const double row_111 = (a * b) * c;
  return ((((((row_000 + row_001) + row_010) + row_011) + row_100) + row_101) + row_110) + row_111;
}

extern "C" int durvoRHS(realtype t, N_Vector y_vector, N_Vector ydot_vector, void *user_data) {
  const DURVO_model *model = static_cast<const DURVO_model *>(user_data);
  const double *p = model->pars;
  double *const *u = model->u;
  double *const *u_slope = model->u_slope;
  const double t_start = model->tcon_start;
  const int j = model->tcon_index;
  const double *y = NV_DATA_S(y_vector);
  double *ydot = NV_DATA_S(ydot_vector);
  /* Before the first switching time, or without switching times, no control
   * column is in force; fail the integration rather than read before the
   * rows. */
  if (j < 0) return -1;

  /* stimuli */
  const double c0 = ((t - t_start) * u_slope[0][j]) + u[0][j];
  const double c1 = ((t - t_start) * u_slope[1][j]) + u[1][j];

  /* state 0 */
  const double h0_1 =
      (pow(p[1], p[0]) + 1.0) * (pow(y[3], p[0]) / (pow(y[3], p[0]) + pow(p[1], p[0])));
  const double b0 = (0.0 * (1.0 - h0_1)) + (p[86] * h0_1);
  const double f0 = (1.0 - u[2][j]) + ((t - t_start) * u_slope[2][j]);
  ydot[0] = ((b0 - y[0]) * p[2]) * f0;

  /* state 1 */
  const double h1_1 =
      (pow(p[4], p[3]) + 1.0) * (pow(y[3], p[3]) / (pow(y[3], p[3]) + pow(p[4], p[3])));
  const double h1_2 =
      (pow(p[6], p[5]) + 1.0) * (pow(y[19], p[5]) / (pow(y[19], p[5]) + pow(p[6], p[5])));
  const double b1 = ((((0.0 * (1.0 - h1_1)) * (1.0 - h1_2)) + ((p[88] * (1.0 - h1_1)) * h1_2)) +
                     ((p[87] * h1_1) * (1.0 - h1_2))) +
                    ((multilinearOr3(p[87], p[88], p[89]) * h1_1) * h1_2);
  const double f1 = (1.0 - u[3][j]) + ((t - t_start) * u_slope[3][j]);
  ydot[1] = ((b1 - y[1]) * p[7]) * f1;

  /* state 2 */
  const double h2_1 =
      (pow(p[9], p[8]) + 1.0) * (pow(y[11], p[8]) / (pow(y[11], p[8]) + pow(p[9], p[8])));
  const double b2 = (0.0 * (1.0 - h2_1)) + (p[90] * h2_1);
  const double f2 = (1.0 - u[4][j]) + ((t - t_start) * u_slope[4][j]);
  ydot[2] = ((b2 - y[2]) * p[10]) * f2;

  /* state 3 */
  const double h3_1 =
      (pow(p[12], p[11]) + 1.0) * (pow(y[11], p[11]) / (pow(y[11], p[11]) + pow(p[12], p[11])));
  const double b3 = (0.0 * (1.0 - h3_1)) + (p[91] * h3_1);
  const double f3 = (1.0 - u[5][j]) + ((t - t_start) * u_slope[5][j]);
  ydot[3] = ((b3 - y[3]) * p[13]) * f3;

  /* state 4 */
  const double h4_1 =
      (pow(p[15], p[14]) + 1.0) * (pow(y[2], p[14]) / (pow(y[2], p[14]) + pow(p[15], p[14])));
  const double h4_2 =
      (pow(p[17], p[16]) + 1.0) * (pow(y[19], p[16]) / (pow(y[19], p[16]) + pow(p[17], p[16])));
  const double b4 = ((((0.0 * (1.0 - h4_1)) * (1.0 - h4_2)) + ((p[93] * (1.0 - h4_1)) * h4_2)) +
                     ((p[92] * h4_1) * (1.0 - h4_2))) +
                    ((multilinearOr3(p[92], p[93], p[94]) * h4_1) * h4_2);
  const double f4 = (1.0 - u[6][j]) + ((t - t_start) * u_slope[6][j]);
  ydot[4] = ((b4 - y[4]) * p[18]) * f4;

  /* state 5 */
  const double h5_1 =
      (pow(p[20], p[19]) + 1.0) * (pow(c1, p[19]) / (pow(c1, p[19]) + pow(p[20], p[19])));
  const double b5 = (0.0 * (1.0 - h5_1)) + (p[95] * h5_1);
  const double f5 = (1.0 - u[7][j]) + ((t - t_start) * u_slope[7][j]);
  ydot[5] = ((b5 - y[5]) * p[21]) * f5;

  /* state 6 */
  const double h6_1 =
      (pow(p[23], p[22]) + 1.0) * (pow(c0, p[22]) / (pow(c0, p[22]) + pow(p[23], p[22])));
  const double b6 = (0.0 * (1.0 - h6_1)) + (p[96] * h6_1);
  const double f6 = (1.0 - u[8][j]) + ((t - t_start) * u_slope[8][j]);
  ydot[6] = ((b6 - y[6]) * p[24]) * f6;

  /* state 7 */
  const double h7_1 =
      (pow(p[26], p[25]) + 1.0) * (pow(y[20], p[25]) / (pow(y[20], p[25]) + pow(p[26], p[25])));
  const double b7 = (0.0 * (1.0 - h7_1)) + (p[97] * h7_1);
  const double f7 = (1.0 - u[9][j]) + ((t - t_start) * u_slope[9][j]);
  ydot[7] = ((b7 - y[7]) * p[27]) * f7;

  /* state 8 */
  const double h8_1 =
      (pow(p[29], p[28]) + 1.0) * (pow(y[16], p[28]) / (pow(y[16], p[28]) + pow(p[29], p[28])));
  const double b8 = (0.0 * (1.0 - h8_1)) + (p[98] * h8_1);
  const double f8 = (1.0 - u[10][j]) + ((t - t_start) * u_slope[10][j]);
  ydot[8] = ((b8 - y[8]) * p[30]) * f8;

  /* state 9 */
  const double h9_1 =
      (pow(p[32], p[31]) + 1.0) * (pow(y[21], p[31]) / (pow(y[21], p[31]) + pow(p[32], p[31])));
  const double b9 = (0.0 * (1.0 - h9_1)) + (p[99] * h9_1);
  const double f9 = (1.0 - u[11][j]) + ((t - t_start) * u_slope[11][j]);
  ydot[9] = ((b9 - y[9]) * p[33]) * f9;

  /* state 10 */
  const double h10_1 =
      (pow(p[35], p[34]) + 1.0) * (pow(y[22], p[34]) / (pow(y[22], p[34]) + pow(p[35], p[34])));
  const double b10 = (0.0 * (1.0 - h10_1)) + (p[100] * h10_1);
  const double f10 = (1.0 - u[12][j]) + ((t - t_start) * u_slope[12][j]);
  ydot[10] = ((b10 - y[10]) * p[36]) * f10;

  /* state 11 */
  const double h11_1 =
      (pow(p[38], p[37]) + 1.0) * (pow(y[5], p[37]) / (pow(y[5], p[37]) + pow(p[38], p[37])));
  const double b11 = (0.0 * (1.0 - h11_1)) + (p[101] * h11_1);
  const double f11 = (1.0 - u[13][j]) + ((t - t_start) * u_slope[13][j]);
  ydot[11] = ((b11 - y[11]) * p[39]) * f11;

  /* state 12 */
  const double h12_1 =
      (pow(p[41], p[40]) + 1.0) * (pow(y[0], p[40]) / (pow(y[0], p[40]) + pow(p[41], p[40])));
  const double b12 = (0.0 * (1.0 - h12_1)) + (p[102] * h12_1);
  const double f12 = (1.0 - u[14][j]) + ((t - t_start) * u_slope[14][j]);
  ydot[12] = ((b12 - y[12]) * p[42]) * f12;

  /* state 13 */
  const double h13_1 =
      (pow(p[44], p[43]) + 1.0) * (pow(y[14], p[43]) / (pow(y[14], p[43]) + pow(p[44], p[43])));
  const double b13 = (0.0 * (1.0 - h13_1)) + (p[103] * h13_1);
  const double f13 = (1.0 - u[15][j]) + ((t - t_start) * u_slope[15][j]);
  ydot[13] = ((b13 - y[13]) * p[45]) * f13;

  /* state 14 */
  const double h14_1 =
      (pow(p[47], p[46]) + 1.0) * (pow(y[6], p[46]) / (pow(y[6], p[46]) + pow(p[47], p[46])));
  const double b14 = (0.0 * (1.0 - h14_1)) + (p[104] * h14_1);
  const double f14 = (1.0 - u[16][j]) + ((t - t_start) * u_slope[16][j]);
  ydot[14] = ((b14 - y[14]) * p[48]) * f14;

  /* state 15 */
  const double h15_1 =
      (pow(p[50], p[49]) + 1.0) * (pow(y[8], p[49]) / (pow(y[8], p[49]) + pow(p[50], p[49])));
  const double h15_2 =
      (pow(p[52], p[51]) + 1.0) * (pow(y[12], p[51]) / (pow(y[12], p[51]) + pow(p[52], p[51])));
  const double b15 =
      ((((p[106] * (1.0 - h15_1)) * (1.0 - h15_2)) + ((0.0 * (1.0 - h15_1)) * h15_2)) +
       ((multilinearOr3(p[105], p[106], p[107]) * h15_1) * (1.0 - h15_2))) +
      ((p[105] * h15_1) * h15_2);
  const double f15 = (1.0 - u[17][j]) + ((t - t_start) * u_slope[17][j]);
  ydot[15] = ((b15 - y[15]) * p[53]) * f15;

  /* state 16 */
  const double h16_1 =
      (pow(p[55], p[54]) + 1.0) * (pow(y[15], p[54]) / (pow(y[15], p[54]) + pow(p[55], p[54])));
  const double b16 = (p[108] * (1.0 - h16_1)) + (0.0 * h16_1);
  const double f16 = (1.0 - u[18][j]) + ((t - t_start) * u_slope[18][j]);
  ydot[16] = ((b16 - y[16]) * p[56]) * f16;

  /* state 17 */
  const double h17_1 =
      (pow(p[58], p[57]) + 1.0) * (pow(y[18], p[57]) / (pow(y[18], p[57]) + pow(p[58], p[57])));
  const double b17 = (0.0 * (1.0 - h17_1)) + (p[109] * h17_1);
  const double f17 = (1.0 - u[19][j]) + ((t - t_start) * u_slope[19][j]);
  ydot[17] = ((b17 - y[17]) * p[59]) * f17;

  /* state 18 */
  const double h18_1 =
      (pow(p[61], p[60]) + 1.0) * (pow(y[4], p[60]) / (pow(y[4], p[60]) + pow(p[61], p[60])));
  const double b18 = (0.0 * (1.0 - h18_1)) + (p[110] * h18_1);
  const double f18 = (1.0 - u[20][j]) + ((t - t_start) * u_slope[20][j]);
  ydot[18] = ((b18 - y[18]) * p[62]) * f18;

  /* state 19 */
  const double h19_1 =
      (pow(p[64], p[63]) + 1.0) * (pow(y[10], p[63]) / (pow(y[10], p[63]) + pow(p[64], p[63])));
  const double b19 = (0.0 * (1.0 - h19_1)) + (p[111] * h19_1);
  const double f19 = (1.0 - u[21][j]) + ((t - t_start) * u_slope[21][j]);
  ydot[19] = ((b19 - y[19]) * p[65]) * f19;

  /* state 20 */
  const double h20_1 =
      (pow(p[67], p[66]) + 1.0) * (pow(y[9], p[66]) / (pow(y[9], p[66]) + pow(p[67], p[66])));
  const double b20 = (0.0 * (1.0 - h20_1)) + (p[112] * h20_1);
  const double f20 = (1.0 - u[22][j]) + ((t - t_start) * u_slope[22][j]);
  ydot[20] = ((b20 - y[20]) * p[68]) * f20;

  /* state 21 */
  const double h21_1 =
      (pow(p[70], p[69]) + 1.0) * (pow(y[10], p[69]) / (pow(y[10], p[69]) + pow(p[70], p[69])));
  const double b21 = (0.0 * (1.0 - h21_1)) + (p[113] * h21_1);
  const double f21 = (1.0 - u[23][j]) + ((t - t_start) * u_slope[23][j]);
  ydot[21] = ((b21 - y[21]) * p[71]) * f21;

  /* state 22 */
  const double h22_1 =
      (pow(p[73], p[72]) + 1.0) * (pow(y[6], p[72]) / (pow(y[6], p[72]) + pow(p[73], p[72])));
  const double h22_2 =
      (pow(p[75], p[74]) + 1.0) * (pow(y[7], p[74]) / (pow(y[7], p[74]) + pow(p[75], p[74])));
  const double b22 =
      ((((p[115] * (1.0 - h22_1)) * (1.0 - h22_2)) + ((0.0 * (1.0 - h22_1)) * h22_2)) +
       ((multilinearOr3(p[114], p[115], p[116]) * h22_1) * (1.0 - h22_2))) +
      ((p[114] * h22_1) * h22_2);
  const double f22 = (1.0 - u[24][j]) + ((t - t_start) * u_slope[24][j]);
  ydot[22] = ((b22 - y[22]) * p[76]) * f22;

  /* state 23 */
  const double h23_1 =
      (pow(p[78], p[77]) + 1.0) * (pow(y[1], p[77]) / (pow(y[1], p[77]) + pow(p[78], p[77])));
  const double b23 = (0.0 * (1.0 - h23_1)) + (p[117] * h23_1);
  const double f23 = (1.0 - u[25][j]) + ((t - t_start) * u_slope[25][j]);
  ydot[23] = ((b23 - y[23]) * p[79]) * f23;

  /* state 24 */
  const double h24_1 =
      (pow(p[81], p[80]) + 1.0) * (pow(y[13], p[80]) / (pow(y[13], p[80]) + pow(p[81], p[80])));
  const double b24 = (p[118] * (1.0 - h24_1)) + (0.0 * h24_1);
  const double f24 = (1.0 - u[26][j]) + ((t - t_start) * u_slope[26][j]);
  ydot[24] = ((b24 - y[24]) * p[82]) * f24;

  /* state 25 */
  const double h25_1 =
      (pow(p[84], p[83]) + 1.0) * (pow(y[17], p[83]) / (pow(y[17], p[83]) + pow(p[84], p[83])));
  const double b25 = (0.0 * (1.0 - h25_1)) + (p[119] * h25_1);
  const double f25 = (1.0 - u[27][j]) + ((t - t_start) * u_slope[27][j]);
  ydot[25] = ((b25 - y[25]) * p[85]) * f25;

  return 0;
}
