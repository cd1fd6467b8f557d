// Simulation runs whose every result is pinned by a stored fixture: random
// logic networks of the right-hand side this binary links (durvoRHS), run
// through the parallel least-squares objective or through the record-level
// interface with sensitivities, with restarts at switching times and with
// runs that fail. Each run becomes text lines holding exact hexadecimal
// doubles, so a changed bit anywhere changes a line, except in a NaN: its
// sign and payload are not part of a result, since where two NaNs meet in an
// operation the compiler's choice of operand order picks the one that
// survives, and g++ and clang++ choose differently.
#ifndef DURVO_TESTS_LOGIC_STORED_RESULTS_HPP
#define DURVO_TESTS_LOGIC_STORED_RESULTS_HPP

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "durvo/logic.h"
#include "durvo/problem.h"
#include "random_logic_models.hpp"

namespace stored_results {

using durvo_test::Draw;
using durvo_test::NetworkShape;

struct Experiment {
  std::vector<double> t_s;
  double t_0 = 0.0;
  std::vector<double> t_con;
  std::vector<std::vector<double>> u;  // per species, per control interval
  std::vector<double> y0;
  std::vector<double> exp_data;  // observable-major, NaN = missing
  std::vector<double> weight;    // observable-major
  double rtol = 1e-6;
  double atol = 1e-8;
  int max_num_steps = 1000000;
  std::vector<int> opt_pars;  // sensitivity parameters (positions in pars)
  std::vector<int> opt_ics;   // sensitivity initial conditions (states)
};

struct Scenario {
  std::string name;
  int n_species = 0;
  std::vector<double> pars;
  int n_pars = 0;       // may be below pars.size(): a vector cut short
  bool problem = true;  // least-squares objective, else record level with sensitivities
  std::vector<Experiment> experiments;
};

inline std::vector<double> whole_times(int n_times, double first = 0.0) {
  std::vector<double> t_s;
  for (int t = 0; t < n_times; ++t) t_s.push_back(first + t);
  return t_s;
}

// Controls act as inhibitors of a few species, with values that change
// between intervals; every fifth inhibited species is blocked fully.
inline Experiment random_experiment(int n_species, std::vector<double> t_s,
                                    std::vector<double> t_con, std::uint32_t seed) {
  Draw draw(seed);
  Experiment e;
  e.t_s = std::move(t_s);
  e.t_0 = e.t_s.front();
  e.t_con = std::move(t_con);
  const int n_intervals = e.t_con.size() > 1 ? static_cast<int>(e.t_con.size()) - 1 : 0;
  for (int s = 0; s < n_species; ++s) e.y0.push_back(draw.real(0.0, 1.0));
  for (int s = 0; s < n_species; ++s) {
    std::vector<double> row;
    for (int j = 0; j < n_intervals; ++j) {
      double value = 0.0;
      if (draw.chance(0.15)) value = draw.chance(0.2) ? 1.0 : draw.real(0.3, 1.0);
      row.push_back(value);
    }
    e.u.push_back(row);
  }
  const std::size_t points = static_cast<std::size_t>(n_species) * e.t_s.size();
  for (std::size_t i = 0; i < points; ++i) {
    e.exp_data.push_back(draw.chance(0.05) ? NAN : draw.real(0.0, 1.0));
    e.weight.push_back(draw.chance(0.1) ? 2.0 : (draw.chance(0.05) ? 0.0 : 1.0));
  }
  return e;
}

inline std::vector<int> pick_positions(const std::vector<double> &pars, int n_species, int count,
                                       std::uint32_t seed) {
  const std::vector<int> all = durvo_test::real_parameter_positions(pars, n_species);
  Draw draw(seed);
  std::vector<int> chosen;
  for (int i = 0; i < count; ++i)
    chosen.push_back(
        all[static_cast<std::size_t>(draw.integer(0, static_cast<int>(all.size()) - 1))]);
  return chosen;
}

inline Scenario network_scenario(const std::string &name, const NetworkShape &shape,
                                 std::uint32_t seed) {
  Scenario s;
  s.name = name;
  s.n_species = shape.n_species;
  s.pars = durvo_test::random_network(shape, seed);
  s.n_pars = static_cast<int>(s.pars.size());
  return s;
}

inline std::vector<Scenario> scenarios() {
  std::vector<Scenario> all;
  const std::vector<double> single{0.0, 19.0};
  {
    // The benchmark's shape: 30 species, 1-3 inputs, 20 output times.
    NetworkShape shape;
    shape.n_species = 30;
    Scenario s = network_scenario("species30", shape, 101);
    for (std::uint32_t i = 0; i < 4; ++i)
      s.experiments.push_back(random_experiment(30, whole_times(20), single, 1000 + i));
    all.push_back(s);
  }
  for (std::uint32_t k = 0; k < 3; ++k) {
    // More networks of the benchmark's shape, with restarts in the second
    // experiment.
    NetworkShape shape;
    shape.n_species = 30;
    Scenario s = network_scenario("species30_" + std::to_string(k + 1), shape, 111 + k);
    s.experiments.push_back(random_experiment(30, whole_times(20), single, 1100 + 10 * k));
    s.experiments.push_back(
        random_experiment(30, whole_times(20), {0.0, 4.5, 10.0, 19.0}, 1101 + 10 * k));
    all.push_back(s);
  }
  {
    NetworkShape shape;
    shape.n_species = 200;
    Scenario s = network_scenario("species200", shape, 1200);
    s.experiments.push_back(random_experiment(200, whole_times(6), {0.0, 5.0}, 1201));
    all.push_back(s);
  }
  {
    // Constant inputs, species without inputs, self-loops; tighter tolerance.
    NetworkShape shape;
    shape.n_species = 7;
    shape.no_input_share = 0.2;
    shape.constant_share = 0.2;
    shape.self_loops = true;
    Scenario s = network_scenario("mixed7", shape, 202);
    for (std::uint32_t i = 0; i < 3; ++i) {
      Experiment e = random_experiment(7, whole_times(20), single, 2000 + i);
      e.rtol = 1e-8;
      s.experiments.push_back(e);
    }
    all.push_back(s);
  }
  {
    // Up to five inputs per species.
    NetworkShape shape;
    shape.n_species = 12;
    shape.max_inputs = 5;
    shape.constant_share = 0.05;
    Scenario s = network_scenario("wide12", shape, 303);
    for (std::uint32_t i = 0; i < 2; ++i)
      s.experiments.push_back(random_experiment(12, whole_times(15), {0.0, 14.0}, 3000 + i));
    all.push_back(s);
  }
  {
    NetworkShape shape;
    shape.n_species = 100;
    Scenario s = network_scenario("species100", shape, 404);
    s.experiments.push_back(random_experiment(100, whole_times(8), {0.0, 7.0}, 4000));
    all.push_back(s);
  }
  {
    // Restarts at 2.5 (between outputs), 6 and 11 (at outputs).
    NetworkShape shape;
    shape.n_species = 15;
    shape.constant_share = 0.05;
    Scenario s = network_scenario("restarts15", shape, 505);
    for (std::uint32_t i = 0; i < 3; ++i)
      s.experiments.push_back(
          random_experiment(15, whole_times(20), {0.0, 2.5, 6.0, 11.0, 19.0}, 5000 + i));
    // Starting late, inside the second interval, with output 0 after t_0.
    Experiment late = random_experiment(15, whole_times(12, 2.0), {0.0, 1.0, 4.0, 8.0, 13.0}, 5100);
    late.t_0 = 1.5;
    s.experiments.push_back(late);
    all.push_back(s);
  }
  {
    // Record level with sensitivities, without and with restarts.
    NetworkShape shape;
    shape.n_species = 10;
    shape.constant_share = 0.1;
    shape.no_input_share = 0.1;
    Scenario s = network_scenario("sensitivities10", shape, 606);
    s.problem = false;
    Experiment plain = random_experiment(10, whole_times(12), {0.0, 11.0}, 6000);
    plain.opt_pars = pick_positions(s.pars, 10, 6, 6001);
    s.experiments.push_back(plain);
    Experiment restarted = random_experiment(10, whole_times(12), {0.0, 3.0, 7.5, 11.0}, 6002);
    restarted.opt_pars = pick_positions(s.pars, 10, 4, 6003);
    restarted.opt_ics = {2};
    s.experiments.push_back(restarted);
    Experiment failing = random_experiment(10, whole_times(12), {0.0, 11.0}, 6004);
    failing.opt_pars = pick_positions(s.pars, 10, 3, 6005);
    failing.max_num_steps = 7;
    s.experiments.push_back(failing);
    all.push_back(s);
  }
  {
    // Sensitivities of a 30-species network, the second run with restarts.
    NetworkShape shape;
    shape.n_species = 30;
    Scenario s = network_scenario("sensitivities30", shape, 1300);
    s.problem = false;
    Experiment plain = random_experiment(30, whole_times(10), {0.0, 9.0}, 1301);
    plain.opt_pars = pick_positions(s.pars, 30, 4, 1302);
    s.experiments.push_back(plain);
    Experiment restarted = random_experiment(30, whole_times(10), {0.0, 2.0, 5.5, 9.0}, 1303);
    restarted.opt_pars = pick_positions(s.pars, 30, 3, 1304);
    s.experiments.push_back(restarted);
    all.push_back(s);
  }
  {
    // Controls above 1 turn levels negative (input inhibition) or reverse
    // derivatives (derivative inhibition).
    NetworkShape shape;
    shape.n_species = 9;
    Scenario s = network_scenario("overdriven9", shape, 1400);
    for (std::uint32_t i = 0; i < 2; ++i) {
      Experiment e = random_experiment(9, whole_times(12), {0.0, 11.0}, 1401 + i);
      e.u[static_cast<std::size_t>(2 + 3 * i)][0] = 1.3;
      s.experiments.push_back(e);
    }
    all.push_back(s);
  }
  {
    // A run out of steps in the middle experiment: the objective fails.
    NetworkShape shape;
    shape.n_species = 20;
    Scenario s = network_scenario("out_of_steps20", shape, 707);
    for (std::uint32_t i = 0; i < 3; ++i)
      s.experiments.push_back(random_experiment(20, whole_times(20), single, 7000 + i));
    s.experiments[1].max_num_steps = 9;
    all.push_back(s);
  }
  {
    // The last block runs past the vector: NaN derivatives from it on.
    NetworkShape shape;
    shape.n_species = 8;
    Scenario s = network_scenario("cut_short8", shape, 808);
    s.n_pars -= 2;
    s.experiments.push_back(random_experiment(8, whole_times(10), {0.0, 9.0}, 8000));
    all.push_back(s);
  }
  {
    // An input naming no state: a NaN activation.
    NetworkShape shape;
    shape.n_species = 8;
    Scenario s = network_scenario("bad_input8", shape, 909);
    const int first_input = 1;  // species 0 has at least one input
    s.pars[first_input] = 1000.0;
    s.experiments.push_back(random_experiment(8, whole_times(10), {0.0, 9.0}, 9000));
    all.push_back(s);
  }
  {
    // Sensitivities with respect to thresholds of 0: CVODES's difference
    // quotients perturb them below 0, where the threshold power is NaN, so
    // these sensitivities turn NaN (of either sign) while the states stay
    // exact.
    NetworkShape shape;
    shape.n_species = 8;
    shape.max_inputs = 4;
    Scenario s = network_scenario("zero_thresholds8", shape, 2001);
    s.problem = false;
    Experiment e = random_experiment(8, whole_times(10), {0.0, 9.0}, 2101);
    int g = 0;
    for (int species = 0; species < 8; ++species) {
      const int m = static_cast<int>(s.pars[static_cast<std::size_t>(g)]);
      if (m <= 0) {
        g += 2;
        continue;
      }
      for (int j = 0; j < m; ++j) {
        const int threshold = g + 2 + 3 * j;
        if ((species + j) % 2 == 0 || e.opt_pars.size() == 6) continue;
        s.pars[static_cast<std::size_t>(threshold)] = 0.0;
        e.opt_pars.push_back(threshold);
      }
      g += 2 + 3 * m + (1 << m);
    }
    s.experiments.push_back(e);
    all.push_back(s);
  }
  {
    // Two equal switching times: the integrator refuses the second.
    NetworkShape shape;
    shape.n_species = 9;
    Scenario s = network_scenario("equal_switches9", shape, 1010);
    s.experiments.push_back(random_experiment(9, whole_times(12), {0.0, 5.0, 5.0, 11.0}, 10000));
    all.push_back(s);
  }
  return all;
}

// --- Running a scenario and writing its results as lines.

constexpr double kUnwritten = -7.25;  // fills every table before a run
constexpr long kUnwrittenCount = -5;  // fills every counter before a run

// Any NaN is written "nan": see the top of this file.
inline std::string hex(double value) {
  if (std::isnan(value)) return "nan";
  char text[64];
  std::snprintf(text, sizeof text, "%a", value);
  return text;
}

inline DURVO_model *build_model(const Scenario &s, const Experiment &e, int exp_num,
                                CVRhsFn rhs = durvoRHS) {
  const int n = s.n_species;
  const int n_times = static_cast<int>(e.t_s.size());
  const int n_tcon = static_cast<int>(e.t_con.size());
  DURVO_model *model =
      allocate_DURVO_model(n, n, s.n_pars, static_cast<int>(e.opt_pars.size()), n_times,
                           static_cast<int>(e.opt_ics.size()), n, n_tcon, exp_num);
  for (int i = 0; i < s.n_pars; ++i) model->pars[i] = s.pars[static_cast<std::size_t>(i)];
  for (std::size_t i = 0; i < e.opt_ics.size(); ++i)
    model->pars[s.n_pars + static_cast<int>(i)] = 0.0;
  for (int st = 0; st < n; ++st) {
    model->y0[st] = e.y0[static_cast<std::size_t>(st)];
    for (int j = 0; j + 1 < n_tcon; ++j) model->u[st][j] = e.u[st][static_cast<std::size_t>(j)];
  }
  for (int t = 0; t < n_times; ++t) model->t_s[t] = e.t_s[static_cast<std::size_t>(t)];
  for (int j = 0; j < n_tcon; ++j) model->t_con[j] = e.t_con[static_cast<std::size_t>(j)];
  model->t_0 = e.t_0;
  model->t_f = e.t_s.back();
  for (int o = 0; o < n; ++o)
    for (int t = 0; t < n_times; ++t) {
      model->exp_data[o][t] = e.exp_data[static_cast<std::size_t>(o * n_times + t)];
      model->data_weight[o][t] = e.weight[static_cast<std::size_t>(o * n_times + t)];
    }
  for (std::size_t p = 0; p < e.opt_pars.size(); ++p) model->index_opt_pars[p] = e.opt_pars[p];
  for (std::size_t q = 0; q < e.opt_ics.size(); ++q) model->index_opt_ics[q] = e.opt_ics[q];
  model->rtol = e.rtol;
  model->atol = e.atol;
  model->max_num_steps = e.max_num_steps;
  model->rhs = rhs;
  model->y_at_tcon = durvo_Y_at_tcon;
  model->obs_function = durvoRHS_get_OBS;
  model->sens_obs_function = durvoRHS_get_sens_OBS;

  for (int st = 0; st < n; ++st)
    for (int t = 0; t < n_times; ++t) {
      model->sim_states[st][t] = kUnwritten;
      model->sim_observables[st][t] = kUnwritten;
      for (int p = 0; p < model->n_sens; ++p) model->sens_states[st][p][t] = kUnwritten;
    }
  DURVO_model_stats *stats = model->stats;
  stats->flag = static_cast<int>(kUnwrittenCount);
  stats->sens_on = static_cast<int>(kUnwrittenCount);
  for (long *counter :
       {&stats->num_steps, &stats->num_rhs_evals, &stats->num_lin_solv_setups,
        &stats->num_nonlin_solv_iters, &stats->num_nonlin_solv_conv_fails,
        &stats->num_err_test_fails, &stats->sens_num_rhs_evals, &stats->num_rhs_evals_sens,
        &stats->sens_num_lin_solv_setups, &stats->sens_num_nonlin_solv_iters,
        &stats->sens_num_nonlin_solv_conv_fails, &stats->sens_num_err_test_fails})
    *counter = kUnwrittenCount;
  return model;
}

inline void add_line(std::vector<std::string> &lines, const std::string &prefix,
                     const std::string &rest) {
  lines.push_back(prefix + " " + rest);
}

inline void record_model(std::vector<std::string> &lines, const std::string &prefix,
                         const DURVO_model *model, int result) {
  const DURVO_model_stats *stats = model->stats;
  char text[512];
  std::snprintf(text, sizeof text,
                "result %d flag %d sens_on %d steps %ld rhs %ld setups %ld iters %ld "
                "conv_fails %ld err_fails %ld",
                result, stats->flag, stats->sens_on, stats->num_steps, stats->num_rhs_evals,
                stats->num_lin_solv_setups, stats->num_nonlin_solv_iters,
                stats->num_nonlin_solv_conv_fails, stats->num_err_test_fails);
  add_line(lines, prefix, text);
  std::snprintf(text, sizeof text,
                "sens_rhs %ld rhs_sens %ld sens_setups %ld sens_iters %ld sens_conv_fails %ld "
                "sens_err_fails %ld",
                stats->sens_num_rhs_evals, stats->num_rhs_evals_sens,
                stats->sens_num_lin_solv_setups, stats->sens_num_nonlin_solv_iters,
                stats->sens_num_nonlin_solv_conv_fails, stats->sens_num_err_test_fails);
  add_line(lines, prefix, text);
  for (int st = 0; st < model->n_states; ++st) {
    std::string row = "state " + std::to_string(st);
    for (int t = 0; t < model->n_times; ++t) row += " " + hex(model->sim_states[st][t]);
    add_line(lines, prefix, row);
  }
  for (int o = 0; o < model->n_observables; ++o) {
    std::string row = "observable " + std::to_string(o);
    for (int t = 0; t < model->n_times; ++t) row += " " + hex(model->sim_observables[o][t]);
    add_line(lines, prefix, row);
  }
  for (int st = 0; st < model->n_states; ++st)
    for (int p = 0; p < model->n_sens; ++p) {
      std::string row = "sensitivity " + std::to_string(st) + " " + std::to_string(p);
      for (int t = 0; t < model->n_times; ++t) row += " " + hex(model->sens_states[st][p][t]);
      add_line(lines, prefix, row);
    }
}

// The lines of one scenario. nthreads only matters for objective scenarios.
inline std::vector<std::string> run_scenario(const Scenario &s, int nthreads,
                                             CVRhsFn rhs = durvoRHS) {
  std::vector<std::string> lines;
  const int n_models = static_cast<int>(s.experiments.size());
  std::vector<DURVO_model *> models;
  for (int i = 0; i < n_models; ++i)
    models.push_back(build_model(s, s.experiments[static_cast<std::size_t>(i)], i, rhs));
  std::vector<int> results(static_cast<std::size_t>(n_models), -1);
  if (s.problem) {
    DURVO_problem *problem = allocate_DURVO_problem(n_models, models.data());
    problem->nthreads = nthreads;
    const double lsq = eval_DURVO_problem_LSQ(problem);
    add_line(lines, s.name, "lsq " + hex(lsq));
    for (int i = 0; i < n_models; ++i)
      record_model(lines, s.name + "/" + std::to_string(i), models[static_cast<std::size_t>(i)],
                   -1);
    free_DURVO_problem(problem);
  } else {
    for (int i = 0; i < n_models; ++i) {
      DURVO_model *model = models[static_cast<std::size_t>(i)];
      const int result = simulate_DURVO_model_observables(model, 1);
      record_model(lines, s.name + "/" + std::to_string(i), model, result);
      free_DURVO_model(model);
    }
  }
  return lines;
}

}  // namespace stored_results

#endif
